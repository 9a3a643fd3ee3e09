#!/usr/bin/python3
"""Prints what a reader finds of the texts, row heights and links of a workbook, one item a line,
for comparing a file with the same file saved again.
Usage: kept_as_read.py xlrd FILE.xls | fods FILE.fods | gnumeric FILE.gnumeric
  xlrd      the names, per sheet its name, cells with their number formats, rows 0-8 (height in
            twips and hidden flag; a row without a ROW record has the sheet's default height, 255
            without one, and is hidden when the default hides empty rows and it is empty) and links
  fods      LibreOffice's flat document: the same, row heights as LibreOffice keeps them
  gnumeric  gnumeric's own file: sheet names, cell texts and link targets"""

import gzip
import re
import sys
import xml.etree.ElementTree as ET

ROWS = 9


def xlrd_items(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    print("names", [n.name for n in book.name_obj_list])
    for sheet in book.sheets():
        print("sheet", sheet.name)
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype != xlrd.XL_CELL_EMPTY:
                    fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
                    print("cell", r, c, repr(cell.value), repr(fmt))
        for r in range(ROWS):
            info = sheet.rowinfo_map.get(r)
            if info:
                print("row", r, info.height, info.hidden)
            else:
                empty = r >= sheet.nrows or all(t == xlrd.XL_CELL_EMPTY for t in sheet.row_types(r))
                print("row", r, sheet.default_row_height or 255, int(bool(sheet.default_row_hidden) and empty))
        for link in sheet.hyperlink_list:
            print("link", link.frowx, link.fcolx, link.type, repr(link.url_or_path), repr(link.desc))


def fods_items(path):
    ns = {"office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
          "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
          "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
          "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
          "xlink": "http://www.w3.org/1999/xlink"}
    q = lambda prefix, name: "{%s}%s" % (ns[prefix], name)
    root = ET.parse(path).getroot()
    heights = {}
    for style in root.iter(q("style", "style")):
        props = style.find("style:table-row-properties", ns)
        if props is not None:
            heights[style.get(q("style", "name"))] = props.get(q("style", "row-height"))
    names = [n.get(q("table", "name")) for n in root.iter() if n.tag in (q("table", "named-range"),
                                                                       q("table", "named-expression"))]
    print("names", names)
    for table in root.iter(q("table", "table")):
        print("sheet", table.get(q("table", "name")))
        r = 0
        for row in table.iter(q("table", "table-row")):
            repeat = int(row.get(q("table", "number-rows-repeated"), "1"))
            for _ in range(min(repeat, ROWS - r)):
                print("row", r, heights.get(row.get(q("table", "style-name"))),
                      row.get(q("table", "visibility"), "visible"))
                c = 0
                for cell in row.iter(q("table", "table-cell")):
                    text = "".join(cell.itertext()).strip()
                    if text:
                        print("cell", r, c, repr(text))
                    for a in cell.iter(q("text", "a")):
                        print("link", r, c, a.get(q("xlink", "href")))
                    c += int(cell.get(q("table", "number-columns-repeated"), "1"))
                r += 1
            if r >= ROWS:
                break


def gnumeric_items(path):
    text = gzip.open(path, "rt").read()
    for m in re.finditer(r'<gnm:Name>([^<]+)</gnm:Name>|<gnm:Cell [^>]*Row="(\d+)"[^>]*>([^<]*)<'
                         r'|<gnm:HyperLink [^>]*target="([^"]*)"', text):
        if m.group(1):
            print("sheet", m.group(1))
        elif m.group(2):
            print("cell", m.group(2), repr(m.group(3)))
        else:
            print("link", m.group(4))


def main():
    {"xlrd": xlrd_items, "fods": fods_items, "gnumeric": gnumeric_items}[sys.argv[1]](sys.argv[2])


if __name__ == "__main__":
    main()
