#!/usr/bin/python3
"""Writes the source workbooks of the second-generation interop test, each for the program that
turns it into a .xls file: a flat OpenDocument file for LibreOffice or gnumeric XML for ssconvert.
Usage: generation_books.py KIND OUT, KIND one of
  cells-fods      two sheets of numbers, texts and formulas (a text result of 600 characters),
                  merged areas (one over a text), formatted empty cells, column widths, a tall and
                  a hidden row, and a print range
  features-fods   a list validation, a link, an autofilter over an outline group of rows, a date,
                  an array formula, a note on a protected sheet and a named range
  cells-gnumeric  numbers, texts and formulas on two sheets, a merged area, a styled empty range,
                  column widths and row heights, a workbook-level name
  local-names-gnumeric  three sheets, each with its own name K and a formula =K*10 over it, and a
                  workbook-level name (gnumeric adds a sheet title and a print area to every sheet)"""

import sys
from xml.sax.saxutils import escape, quoteattr

FODS_HEAD = ('<?xml version="1.0" encoding="UTF-8"?>\n'
             '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
             'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
             'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
             'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
             'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
             'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" '
             'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">')


def fods_cell(content, style=None, span=None):
    """A number, a text, a formula (a text starting with "of:=") or None for an empty cell."""
    attributes = ""
    if style:
        attributes += " table:style-name=%s" % quoteattr(style)
    if span:
        attributes += ' table:number-columns-spanned="%d" table:number-rows-spanned="%d"' % span
    if content is None:
        return "<table:table-cell%s/>" % attributes
    if isinstance(content, str) and content.startswith("of:="):
        return "<table:table-cell%s table:formula=%s/>" % (attributes, quoteattr(content))
    if isinstance(content, str):
        return ('<table:table-cell%s office:value-type="string"><text:p>%s</text:p></table:table-cell>'
                % (attributes, escape(content)))
    return '<table:table-cell%s office:value-type="float" office:value="%s"/>' % (attributes, content)


def cells_fods():
    styles = ('<office:automatic-styles>'
              '<style:style style:name="wide" style:family="table-column">'
              '<style:table-column-properties style:column-width="4.5cm"/></style:style>'
              '<style:style style:name="narrow" style:family="table-column">'
              '<style:table-column-properties style:column-width="1.2cm"/></style:style>'
              '<style:style style:name="tall" style:family="table-row">'
              '<style:table-row-properties style:row-height="1.4cm"/></style:style>'
              '<style:style style:name="gone" style:family="table-row">'
              '<style:table-row-properties style:row-height="0.5cm"/></style:style>'
              '<style:style style:name="fill" style:family="table-cell">'
              '<style:table-cell-properties fo:background-color="#ffcc00"/></style:style>'
              '<style:style style:name="bold" style:family="table-cell">'
              '<style:text-properties fo:font-weight="bold"/></style:style>'
              '</office:automatic-styles>')
    data = ('<table:table table:name="Data" table:print-ranges="Data.A1:Data.D6">'
            '<table:table-column table:style-name="wide"/><table:table-column table:style-name="narrow"/>'
            '<table:table-column table:number-columns-repeated="3"/>'
            '<table:table-row table:style-name="tall">%s</table:table-row>'
            '<table:table-row>%s</table:table-row>'
            '<table:table-row table:style-name="gone" table:visibility="collapse">%s</table:table-row>'
            '<table:table-row>%s</table:table-row>'
            '<table:table-row>%s</table:table-row>'
            '</table:table>'
            % (fods_cell("Title", "bold", (3, 1)) + '<table:covered-table-cell table:number-columns-repeated="2"/>'
               + fods_cell(1.5),
               fods_cell(2) + fods_cell(3) + fods_cell("of:=[.A2]*[.B2]") + fods_cell(None, "fill")
               + fods_cell(None, "fill"),
               fods_cell("hidden") + fods_cell(-4.25),
               fods_cell("of:=REPT(\"ab\";300)") + fods_cell(None) + fods_cell("of:=SUM([.A2:.C2])"),
               fods_cell(None, "fill") + fods_cell("merged", None, (2, 1))
               + '<table:covered-table-cell office:value-type="string"><text:p>covered</text:p>'
                 '</table:covered-table-cell>' + fods_cell(7)))
    more = ('<table:table table:name="More"><table:table-row>%s</table:table-row></table:table>'
            % (fods_cell("of:=[$Data.C2]+1") + fods_cell("text") + fods_cell(None) + fods_cell(12345678.9)))
    return (FODS_HEAD + styles + '<office:body><office:spreadsheet>' + data + more
            + '</office:spreadsheet></office:body></office:document>\n')


def features_fods():
    def text(t):
        return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % t
    validations = ('<table:content-validations><table:content-validation table:name="val1" '
                   'table:condition="of:cell-content-is-in-list(&quot;a&quot;;&quot;b&quot;)" '
                   'table:allow-empty-cell="true" table:base-cell-address="Data.B2"/></table:content-validations>')
    data = ('<table:table table:name="Data"><table:table-row-group>'
            '<table:table-row>%s%s%s</table:table-row>'
            '<table:table-row><table:table-cell office:value-type="string"><text:p>'
            '<text:a xlink:href="https://example.com/x">link</text:a></text:p></table:table-cell>'
            '<table:table-cell table:content-validation-name="val1" office:value-type="string"><text:p>a</text:p>'
            '</table:table-cell>%s</table:table-row>'
            '<table:table-row>%s%s%s</table:table-row></table:table-row-group>'
            '<table:table-row><table:table-cell office:value-type="date" office:date-value="2024-01-15"/>%s'
            '<table:table-cell table:number-matrix-columns-spanned="1" table:number-matrix-rows-spanned="2" '
            'table:formula="of:=[.C2:.C3]*2"/></table:table-row>'
            '<table:table-row><table:table-cell table:number-columns-repeated="3"/></table:table-row></table:table>'
            % (text("Name"), text("Kind"), text("Qty"), fods_cell(3), text("two"), text("b"), fods_cell(5),
               fods_cell("of:=SUM([.C2:.C3])")))
    other = ('<table:table table:name="Other" table:protected="true"><table:table-row>'
             '<table:table-cell office:value-type="float" office:value="1"><office:annotation><text:p>a note'
             '</text:p></office:annotation></table:table-cell></table:table-row></table:table>')
    names = ('<table:named-expressions><table:named-range table:name="Qty" table:base-cell-address="$Data.$C$2" '
             'table:cell-range-address="$Data.$C$2:.$C$3"/></table:named-expressions>')
    ranges = ('<table:database-ranges><table:database-range table:name="__Anonymous_Sheet_DB__0" '
              'table:target-range-address="Data.A1:Data.C3" table:display-filter-buttons="true"/>'
              '</table:database-ranges>')
    head = FODS_HEAD.replace('xmlns:of=', 'xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:of=')
    return (head + '<office:body><office:spreadsheet>' + validations + data + other + names + ranges
            + '</office:spreadsheet></office:body></office:document>\n')


def gnumeric_cells(*items):
    """(row, column, content, value type or None for a formula)"""
    out = []
    for row, column, content, kind in items:
        kind_attr = ' ValueType="%d"' % kind if kind else ""
        out.append('<gnm:Cell Row="%d" Col="%d"%s>%s</gnm:Cell>' % (row, column, kind_attr, escape(content)))
    return "<gnm:Cells>%s</gnm:Cells>" % "".join(out)


TEXT, NUMBER = 60, 40


def cells_gnumeric():
    data = ('<gnm:Cols DefaultSizePts="48"><gnm:ColInfo No="0" Unit="120" HardSize="1"/>'
            '<gnm:ColInfo No="2" Unit="30" HardSize="1"/></gnm:Cols>'
            '<gnm:Rows DefaultSizePts="12.75"><gnm:RowInfo No="1" Unit="30" HardSize="1"/></gnm:Rows>'
            '<gnm:Styles><gnm:StyleRegion startCol="3" startRow="3" endCol="5" endRow="4">'
            '<gnm:Style Fore="0:0:0" Back="FFFF:CCCC:0" Shade="1" Format="0.00"/></gnm:StyleRegion>'
            '</gnm:Styles>'
            + gnumeric_cells((0, 0, "Header", TEXT), (1, 0, "1.5", NUMBER), (1, 1, "2", NUMBER),
                             (1, 2, "=A2*B2", None), (2, 0, "=REPT(\"xy\",200)", None),
                             (3, 1, "=SUM(A2:C2)", None), (5, 6, "far", TEXT))
            + '<gnm:MergedRegions><gnm:Merge>A1:C1</gnm:Merge></gnm:MergedRegions>')
    more = gnumeric_cells((0, 0, "=Data!C2+1", None), (0, 1, "3", NUMBER))
    return gnumeric_book([("Data", data), ("More", more)], gnumeric_name("Total", "Data!$C$2"))


def gnumeric_book(sheets, names=""):
    """sheets: (name, inner XML of the sheet) pairs."""
    index = "".join("<gnm:SheetName>%s</gnm:SheetName>" % escape(n) for n, _ in sheets)
    body = "".join("<gnm:Sheet><gnm:Name>%s</gnm:Name><gnm:MaxCol>8</gnm:MaxCol><gnm:MaxRow>8</gnm:MaxRow>"
                   "%s</gnm:Sheet>" % (escape(n), inner) for n, inner in sheets)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">'
            "<gnm:SheetNameIndex>%s</gnm:SheetNameIndex><gnm:Names>%s</gnm:Names>"
            "<gnm:Sheets>%s</gnm:Sheets></gnm:Workbook>\n" % (index, names, body))


def gnumeric_name(text, value):
    return ("<gnm:Name><gnm:name>%s</gnm:name><gnm:value>%s</gnm:value>"
            "<gnm:position>A1</gnm:position></gnm:Name>" % (escape(text), escape(value)))


def local_names_gnumeric():
    sheets = []
    for i, sheet in enumerate(["First", "Second", "Third"]):
        sheets.append((sheet, "<gnm:Names>%s</gnm:Names>" % gnumeric_name("K", "%s!$A$1" % sheet)
                       + gnumeric_cells((0, 0, str(i + 1), NUMBER), (0, 1, "=K*10", None))))
    return gnumeric_book(sheets, gnumeric_name("Whole", "First!$B$1"))


def main():
    makers = {"cells-fods": cells_fods, "features-fods": features_fods, "cells-gnumeric": cells_gnumeric,
              "local-names-gnumeric": local_names_gnumeric}
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(makers[sys.argv[1]]())


if __name__ == "__main__":
    main()
