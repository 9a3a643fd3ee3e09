#!/usr/bin/python3
"""Prints what xlrd reads of a workbook, one line each: "sheet NAME", then per cell
"R C CTYPE VALUE" (repr of the value), "merged R1 R2 C1 C2" per merged area (ends excluded), "width C UNITS" per column info
(with "colborder C LEFT RIGHT" when its format has side borders) and "height R TWIPS" per
row info. On a read error prints "xlrd: ERROR" and exits 1."""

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
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype != xlrd.XL_CELL_EMPTY:
                    print("%d %d %d %r" % (r, c, cell.ctype, cell.value))
        for r1, r2, c1, c2 in sorted(sheet.merged_cells):
            print("merged %d %d %d %d" % (r1, r2, c1, c2))
        for c, info in sorted(sheet.colinfo_map.items()):
            print("width %d %d" % (c, info.width))
            border = book.xf_list[info.xf_index].border
            if border.left_line_style or border.right_line_style:
                print("colborder %d %d %d" % (c, border.left_line_style, border.right_line_style))
        for r, info in sorted(sheet.rowinfo_map.items()):
            if info.height_mismatch:
                print("height %d %d" % (r, info.height))
    return 0


if __name__ == "__main__":
    sys.exit(main())
