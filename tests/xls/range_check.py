#!/usr/bin/python3
"""Prints what xlrd (with formatting) sees in the first sheet of a workbook: one line per
non-empty cell with the attributes that differ from the default cell format, then the column
widths and row heights that the sheet sets."""

import sys

import xlrd


def describe(book, xf):
    font = book.font_list[xf.font_index]
    parts = []
    if font.name != "Arial" or font.height != 200:
        parts.append("font=%s,%d" % (font.name, font.height))
    if font.bold:
        parts.append("bold")
    if font.italic:
        parts.append("italic")
    if font.underline_type:
        parts.append("underline=%d" % font.underline_type)
    if font.colour_index != 0x7FFF:
        parts.append("colour=%d" % font.colour_index)
    bg = xf.background
    if bg.fill_pattern:
        parts.append("fill=%d/%d/%d" % (bg.fill_pattern, bg.pattern_colour_index, bg.background_colour_index))
    b = xf.border
    for side in ("left", "right", "top", "bottom"):
        style = getattr(b, side + "_line_style")
        if style:
            parts.append("%s=%d/%d" % (side, style, getattr(b, side + "_colour_index")))
    fmt = book.format_map[xf.format_key].format_str
    if fmt != "General":
        parts.append("format=%s" % fmt)
    a = xf.alignment
    if a.hor_align or a.vert_align != 2:
        parts.append("align=%d,%d" % (a.hor_align, a.vert_align))
    if a.text_wrapped:
        parts.append("wrap")
    if a.indent_level:
        parts.append("indent=%d" % a.indent_level)
    if a.rotation:
        parts.append("rotation=%d" % a.rotation)
    return parts


def main():
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    sheet = book.sheet_by_index(0)
    print("sheet %s" % sheet.name)
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK) and not describe(book, book.xf_list[cell.xf_index]):
                continue
            value = cell.value
            if cell.ctype == xlrd.XL_CELL_NUMBER:
                value = "%g" % value
            elif cell.ctype == xlrd.XL_CELL_DATE:
                value = "%g date" % value
            elif cell.ctype == xlrd.XL_CELL_BLANK:
                value = "(blank)"
            parts = [xlrd.cellname(r, c), str(value)] + describe(book, book.xf_list[cell.xf_index])
            print(" ".join(parts))
    for c in sorted(sheet.colinfo_map):
        info = sheet.colinfo_map[c]
        if info.width != 2340 or info.hidden:
            print("column %s width=%d%s" % (xlrd.colname(c), info.width, " hidden" if info.hidden else ""))
    for r in sorted(sheet.rowinfo_map):
        info = sheet.rowinfo_map[r]
        if info.height != 255 or info.hidden:
            print("row %d height=%d%s" % (r + 1, info.height, " hidden" if info.hidden else ""))


if __name__ == "__main__":
    main()
