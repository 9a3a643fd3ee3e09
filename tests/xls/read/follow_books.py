#!/usr/bin/python3
"""The LibreOffice-made workbook of the tests that edit charts, array formulas and names, and what
LibreOffice shows of a workbook after an edit.
Usage:
  follow_books.py fods OUT   writes a flat OpenDocument spreadsheet, for LibreOffice to save as .xls:
      Data: C1:D10 the numbers 1..10 and their squares; a bar chart of D1:D10 over the categories
            C1:C10, titled by D1; E6:E11 the array formula {=C6:C11*2}
      Names: A1 5, B1 =Second*2, C1 =Third, D1 =First+10; the names First = 1, Second = First+1,
             Third = $Names.$A$1
  follow_books.py view FODS  prints, per sheet, each chart's ranges, each array formula's cells and
      formula, each formula cell's formula and value, each drawing object's place (the cells its
      corners lie in, or its position on the page), then the named expressions."""

import os
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from formula_view import NS, column_name  # noqa: E402



def fods():
    def number(v, formula=None, matrix=None):
        extra = ' table:formula="%s"' % formula if formula else ""
        if matrix:
            extra += ' table:number-matrix-columns-spanned="1" table:number-matrix-rows-spanned="%d"' % matrix
        return '<table:table-cell%s office:value-type="float" office:value="%s"/>' % (extra, v)

    rows = []
    for r in range(1, 12):
        cells = '<table:table-cell table:number-columns-repeated="2"/>'
        cells += number(r) + number(r * r) if r <= 10 else '<table:table-cell table:number-columns-repeated="2"/>'
        if r == 6:
            cells += number(2 * r, "of:=[.C6:.C11]*2", 6)
        elif r > 6:
            cells += number(2 * r)
        rows.append("<table:table-row>%s</table:table-row>" % cells)
    chart = ('<draw:frame svg:width="8cm" svg:height="5cm" svg:x="8cm" svg:y="0.5cm"><draw:object>'
             '<office:document office:mimetype="application/vnd.oasis.opendocument.chart" office:version="1.2">'
             '<office:body><office:chart><chart:chart chart:class="chart:bar" svg:width="8cm" svg:height="5cm">'
             '<chart:plot-area table:cell-range-address="Data.C1:Data.D10" chart:data-source-has-labels="none">'
             '<chart:axis chart:dimension="x" chart:name="primary-x"><chart:categories '
             'table:cell-range-address="Data.C1:Data.C10"/></chart:axis><chart:axis chart:dimension="y" chart:name="primary-y"/>'
             '<chart:series chart:values-cell-range-address="Data.D1:Data.D10" chart:label-cell-address="Data.D1" '
             'chart:class="chart:bar"><chart:data-point chart:repeated="10"/></chart:series></chart:plot-area></chart:chart>'
             '</office:chart></office:body></office:document></draw:object></draw:frame>')
    data = '<table:table table:name="Data"><table:shapes>%s</table:shapes>%s</table:table>' % (chart, "".join(rows))
    names = ('<table:table table:name="Names"><table:table-row>%s%s%s%s</table:table-row></table:table>'
             % (number(5), number(4, "of:=Second*2"), number(5, "of:=Third"), number(11, "of:=First+10")))
    expressions = ('<table:named-expressions>'
                   '<table:named-expression table:name="First" table:base-cell-address="$Names.$A$1" table:expression="of:=1"/>'
                   '<table:named-expression table:name="Second" table:base-cell-address="$Names.$A$1" table:expression="of:=First+1"/>'
                   '<table:named-range table:name="Third" table:base-cell-address="$Names.$A$1" table:cell-range-address="$Names.$A$1"/>'
                   '</table:named-expressions>')
    head = ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document %s office:version="1.2" '
            'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
            % " ".join('xmlns:%s="%s"' % item for item in NS.items()))
    return (head + "<office:body><office:spreadsheet>%s%s%s</office:spreadsheet></office:body></office:document>\n"
            % (data, names, expressions))


def attr(element, name):
    prefix, local = name.split(":")
    return element.get("{%s}%s" % (NS[prefix], local))


def tag(name):
    prefix, local = name.split(":")
    return "{%s}%s" % (NS[prefix], local)


def charts(frame):
    out = ["chart categories " + attr(c, "table:cell-range-address") for c in frame.iter(tag("chart:categories"))]
    for series in frame.iter(tag("chart:series")):
        ranges = [attr(series, "chart:label-cell-address"), attr(series, "chart:values-cell-range-address")]
        out.append("chart series " + " ".join(r or "-" for r in ranges))
    return out


def rows_of(table):
    """The sheet's rows, in groups or not, without those of the charts' own tables."""
    for child in table:
        if child.tag == tag("table:table-row"):
            yield child
        elif child.tag in (tag("table:table-rows"), tag("table:table-row-group"), tag("table:table-header-rows")):
            yield from rows_of(child)


def length(text):
    """A length to a hundredth of its unit, the precision the two programs' anchors agree on."""
    unit = text.lstrip("0123456789.-")
    return "%.2f%s" % (float(text[:len(text) - len(unit)]), unit)


def value(cell):
    kind = attr(cell, "office:value-type")
    if kind == "float":
        return attr(cell, "office:value")
    return " ".join(t.strip() for t in cell.itertext() if t.strip()) or "(empty)"


def view(path):
    root = ET.parse(path).getroot()
    out = []
    spreadsheet = root.find("office:body/office:spreadsheet", NS)
    for table in spreadsheet.findall("table:table", NS):
        sheet = attr(table, "table:name")
        for frame in table.findall("table:shapes/*", NS):
            out += ["%s %s" % (sheet, line) for line in charts(frame)]
            out.append("%s shape on the page at %s %s" % (sheet, attr(frame, "svg:x"), attr(frame, "svg:y")))
        row = 0
        for element in rows_of(table):
            column = 0
            for cell in element:
                at = "%s!%s%d" % (sheet, column_name(column), row + 1)
                for frame in cell.findall("draw:*", NS):
                    out += ["%s %s" % (sheet, line) for line in charts(frame)]
                    out.append("%s shape at %s, %s by %s" % (sheet, at, length(attr(frame, "svg:width")),
                                                             length(attr(frame, "svg:height"))))
                formula = attr(cell, "table:formula")
                rows = attr(cell, "table:number-matrix-rows-spanned")
                if rows:
                    out.append("%s array %sx%s %s" % (at, attr(cell, "table:number-matrix-columns-spanned"), rows, formula))
                elif formula:
                    out.append("%s %s = %s" % (at, formula, value(cell)))
                column += int(attr(cell, "table:number-columns-repeated") or 1)
            row += int(attr(element, "table:number-rows-repeated") or 1)
    for block in spreadsheet.findall("table:named-expressions", NS):
        for item in block:
            out.append("name %s = %s" % (attr(item, "table:name"),
                                         attr(item, "table:cell-range-address") or attr(item, "table:expression")))
    print("\n".join(out))


if __name__ == "__main__":
    if sys.argv[1] == "fods":
        open(sys.argv[2], "w").write(fods())
    elif sys.argv[1] == "view":
        view(sys.argv[2])
    else:
        raise SystemExit(__doc__)
