#!/usr/bin/python3
"""Prints, for every non-empty cell of the first sheet of a workbook read by xlrd with formatting,
one line: A1-name, value, then the cell format as xlrd sees it."""

import sys

import xlrd


def main():
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    sheet = book.sheet_by_index(0)
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            xf = book.xf_list[sheet.cell_xf_index(r, c)]
            font = book.font_list[xf.font_index]
            fmt = book.format_map[xf.format_key].format_str
            bg = xf.background
            b = xf.border
            value = cell.value if cell.ctype != xlrd.XL_CELL_TEXT else "%d chars" % len(cell.value)
            print("%s%d value=%s fill=%d/%d/%d font=%s,%d,%d,%d,%d format=%s bottom=%d/%d align=%d,%d" % (
                chr(65 + c), r + 1, value, bg.fill_pattern, bg.pattern_colour_index,
                bg.background_colour_index, font.name, font.height, font.bold, font.italic,
                font.colour_index, fmt, b.bottom_line_style, b.bottom_colour_index,
                xf.alignment.hor_align, xf.alignment.text_wrapped))


if __name__ == "__main__":
    main()
