#!/usr/bin/python3
"""Prints the user-defined names xlrd reads of a workbook, one line each, sorted, or with
--file-order in the order of the file's NAME records: "NAME|SCOPE|HIDDEN|FORMULA TEXT" (scope -1
for the workbook, else the sheet's index). On a read error prints "xlrd: ERROR" and exits 1."""

import sys

import xlrd


def main():
    args = sys.argv[1:]
    file_order = "--file-order" in args
    if file_order:
        args.remove("--file-order")
    try:
        book = xlrd.open_workbook(args[0], formatting_info=True)
    except Exception as e:
        print("xlrd: %s: %s" % (type(e).__name__, e))
        return 1
    lines = []
    for name in book.name_obj_list:
        if name.builtin:
            continue
        text = name.result.text if name.result is not None else None
        lines.append("%s|%d|%d|%s" % (name.name, name.scope, name.hidden, text))
    for line in lines if file_order else sorted(lines):
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
