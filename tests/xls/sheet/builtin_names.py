#!/usr/bin/python3
"""Prints the built-in names xlrd reads of each workbook, after a line "== FILE": "NAME|SHEET|AREAS",
the areas as first row, last row, first column, last column (0-based, ends inclusive), joined by
";". A file xlrd cannot read gives "xlrd: ERROR"."""

import sys

import xlrd


def main():
    for path in sys.argv[1:]:
        print("== " + path)
        try:
            book = xlrd.open_workbook(path, formatting_info=True)
        except Exception as e:
            print("xlrd: %s: %s" % (type(e).__name__, e))
            continue
        for name in book.name_obj_list:
            if not name.builtin:
                continue
            areas = []
            for operand in name.result.value if name.result is not None else []:
                r1, r2, c1, c2 = operand.coords[2:6]
                areas.append("%d,%d,%d,%d" % (r1, r2 - 1, c1, c2 - 1))
            print("%s|%d|%s" % (name.name, name.scope, ";".join(areas)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
