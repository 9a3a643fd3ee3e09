#!/usr/bin/python3
"""Prints the hyperlinks xlrd reads of a workbook's sheets, one line each, tab-separated:
sheet name, row, column, type, target (URL or path), location, description, screen tip.
Then "cells N" with the number of non-empty cells. On a read error prints "xlrd: ERROR" and
exits 1."""

import sys

import xlrd


def main():
    try:
        book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    except Exception as e:
        print("xlrd: %s: %s" % (type(e).__name__, e))
        return 1
    cells = 0
    for sheet in book.sheets():
        for link in sheet.hyperlink_list:
            print("\t".join(str(v) for v in (sheet.name, link.frowx, link.fcolx, link.type,
                                             link.url_or_path, link.textmark, link.desc,
                                             link.quicktip)))
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                if sheet.cell(r, c).ctype != xlrd.XL_CELL_EMPTY:
                    cells += 1
    print("cells %d" % cells)
    return 0


if __name__ == "__main__":
    sys.exit(main())
