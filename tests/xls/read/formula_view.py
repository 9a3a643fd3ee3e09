#!/usr/bin/python3
"""Prints what LibreOffice shows of a workbook's formulas, names and print ranges, from the flat
OpenDocument file it saved of it (soffice --convert-to fods): per sheet its print ranges, its
repeated rows and columns, and each formula with its cell ("Sheet1!B1 of:=[#REF!]+[.A1]"); then
the named ranges and expressions, the workbook's and each sheet's.
Usage: formula_view.py FODS"""

import sys
import xml.etree.ElementTree as ET

# The OpenDocument namespaces the scripts of these tests read and write.
NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
    "chart": "urn:oasis:names:tc:opendocument:xmlns:chart:1.0",
    "xlink": "http://www.w3.org/1999/xlink",
    "of": "urn:oasis:names:tc:opendocument:xmlns:of:1.2",
    "calcext": "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0",
}


def attr(element, name):
    prefix, local = name.split(":")
    return element.get("{%s}%s" % (NS[prefix], local))


def column_name(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(65 + rest) + name
    return name


def names(owner, where, out):
    for block in owner.findall("table:named-expressions", NS):
        for item in block:
            kind = item.tag.split("}")[1]
            value = attr(item, "table:cell-range-address") or attr(item, "table:expression")
            out.append("%s %s %s = %s" % (where, kind, attr(item, "table:name"), value))


def main():
    root = ET.parse(sys.argv[1]).getroot()
    out = []
    spreadsheet = root.find("office:body/office:spreadsheet", NS)
    for table in spreadsheet.findall("table:table", NS):
        sheet = attr(table, "table:name")
        out.append("%s print ranges %s" % (sheet, attr(table, "table:print-ranges")))
        for kind in ("header-rows", "header-columns"):
            if table.find(".//table:table-%s" % kind, NS) is not None:
                out.append("%s repeats %s" % (sheet, kind))
        row = 0
        for element in table.iter():
            if element.tag != "{%s}table-row" % NS["table"]:
                continue
            column = 0
            for cell in element:
                formula = attr(cell, "table:formula")
                if formula:
                    out.append("%s!%s%d %s" % (sheet, column_name(column), row + 1, formula))
                column += int(attr(cell, "table:number-columns-repeated") or 1)
            row += int(attr(element, "table:number-rows-repeated") or 1)
        names(table, sheet, out)
    names(spreadsheet, "workbook", out)
    print("\n".join(out))


if __name__ == "__main__":
    main()
