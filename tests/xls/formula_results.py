#!/usr/bin/python3
"""Prints the cells of one sheet's column as xlrd reads them, without recalculating: for each
file "file PATH", then per cell "ROW<TAB>KIND<TAB>VALUE" with KIND n (number, repr), s (text),
b (TRUE or FALSE), e (error text) or x (empty). Usage: formula_results.py SHEET COLUMN FILE...
A file xlrd cannot read prints "xlrd: ERROR" and makes the exit status 1."""

import sys

import xlrd


def show(cell):
    if cell.ctype == xlrd.XL_CELL_NUMBER or cell.ctype == xlrd.XL_CELL_DATE:
        return "n", repr(cell.value)
    if cell.ctype == xlrd.XL_CELL_TEXT:
        return "s", cell.value.replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")
    if cell.ctype == xlrd.XL_CELL_BOOLEAN:
        return "b", "TRUE" if cell.value else "FALSE"
    if cell.ctype == xlrd.XL_CELL_ERROR:
        return "e", xlrd.error_text_from_code.get(cell.value, "#%d" % cell.value)
    return "x", ""


def main():
    sheet_name, column = sys.argv[1], int(sys.argv[2])
    status = 0
    for path in sys.argv[3:]:
        print("file %s" % path)
        try:
            book = xlrd.open_workbook(path)
            sheet = book.sheet_by_name(sheet_name)
        except Exception as e:
            print("xlrd: %s: %s" % (type(e).__name__, e))
            status = 1
            continue
        print("datemode %d" % book.datemode)
        for r in range(sheet.nrows):
            kind, value = show(sheet.cell(r, column)) if column < sheet.ncols else ("x", "")
            print("%d\t%s\t%s" % (r, kind, value))
    return status


if __name__ == "__main__":
    sys.exit(main())
