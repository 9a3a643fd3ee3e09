#!/usr/bin/python3
"""Prints the cell notes xlrd reads of a workbook: "sheet NAME", then per note
"R C AUTHOR TEXT" with author and text as Python reprs, notes in cell order. On a read error
prints "xlrd: ERROR" and exits 1."""

import sys

import xlrd


def main():
    try:
        book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    except Exception as e:
        print("xlrd: %s: %s" % (type(e).__name__, e))
        return 1
    for sheet in book.sheets():
        print("sheet %s" % sheet.name)
        for (r, c), note in sorted(sheet.cell_note_map.items()):
            print("%d %d %r %r" % (r, c, note.author, note.text))
    return 0


if __name__ == "__main__":
    sys.exit(main())
