#!/usr/bin/python3
"""Prints what xlrd (with formatting) reads of a workbook, one line each:
  "sheet NAME" for every sheet in order,
  "NAME A1 |TEXT| LOOK" for every text cell, "NAME A1 ~ LOOK" for a blank cell with a format,
      "NAME A1 type N VALUE" for any other cell, where LOOK is "bold" or
      "plain", then "italic", "size=TWIPS" (when not 10 points), "fill=PATTERN/COLOUR" (when
      filled) and "align=left|centre|right" (when set),
  "NAME width A UNITS" for every column with a width.
Texts keep their blanks; a cell that is not text shows its type and repr."""

import sys

import xlrd

ALIGN = {1: "left", 2: "centre", 3: "right"}


def look(book, xf):
    font = book.font_list[xf.font_index]
    parts = ["bold" if font.bold else "plain"]
    if font.italic:
        parts.append("italic")
    if font.height != 200:
        parts.append("size=%d" % font.height)
    bg = xf.background
    if bg.fill_pattern:
        parts.append("fill=%d/%d" % (bg.fill_pattern, bg.pattern_colour_index))
    if xf.alignment.hor_align:
        parts.append("align=" + ALIGN.get(xf.alignment.hor_align, str(xf.alignment.hor_align)))
    return " ".join(parts)


def main():
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    for sheet in book.sheets():
        print("sheet %s" % sheet.name)
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    value = "|%s|" % cell.value
                elif cell.ctype == xlrd.XL_CELL_BLANK:
                    value = "~"
                else:
                    value = "type %d %r" % (cell.ctype, cell.value)
                name = "%s%d" % (chr(65 + c), r + 1)
                print("%s %s %s %s" % (sheet.name, name, value, look(book, book.xf_list[cell.xf_index])))
        for c, info in sorted(sheet.colinfo_map.items()):
            print("%s width %s %d" % (sheet.name, chr(65 + c), info.width))
    return 0


if __name__ == "__main__":
    sys.exit(main())
