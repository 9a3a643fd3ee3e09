#!/usr/bin/python3
"""Writes the source workbook of the structure edit interop test: a flat OpenDocument spreadsheet
that LibreOffice turns into a .xls file (and gnumeric converts that again). Its sheet Data holds
  A1:E8    a table (texts, numbers, D and E filled down: shared formulas) under an autofilter,
           with conditional formats on B2:B8 (value above $B$11) and D2:D8 (formula $C2>30) and
           validations on B2:B8 (a number between 0 and $B$11*100) and C2:C8 (formula C2>B2)
  G1:G9    formulas: plain, 3-D into Other, names (Total, the sheet's Rate, Gone, Both), a
           reference into row 2, one across the sheets Data to Other
  H5:H10   an array formula over C3:C8
  A11:C15  a data table of the input A11 (values in B13:B15, formula in C12)
  D10, E10 a link; a list validation from $C$2:$C$8
  C3, F10  notes
  A17:B18, D17:E17  merged areas
and a chart of B1:C8, a print area A1:G18 with print titles (rows 1-2, columns A-B). Sheet Other
holds numbers and formulas into Data (a cell, a range, a whole column) and the name OtherRange.
Names: Total = Data!$D$2:$D$8, Gone = Other!$B$1, Both = Gone+1, OtherRange = Other!$A$1:$B$3,
Rate = Data!$C$2 (on Data).
Usage: structure_books.py OUT"""

import os
import sys
from xml.sax.saxutils import escape, quoteattr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from formula_view import NS  # noqa: E402



def cell(content=None, attributes="", inner=""):
    """A number, a text, a formula ("of:=...") or None; attributes of the cell, elements before its text."""
    if content is None:
        return "<table:table-cell%s>%s</table:table-cell>" % (attributes, inner)
    if isinstance(content, str) and content.startswith("of:="):
        return "<table:table-cell%s table:formula=%s>%s</table:table-cell>" % (attributes, quoteattr(content), inner)
    if isinstance(content, str):
        return ('<table:table-cell%s office:value-type="string">%s<text:p>%s</text:p></table:table-cell>'
                % (attributes, inner, escape(content)))
    return ('<table:table-cell%s office:value-type="float" office:value="%s">%s</table:table-cell>'
            % (attributes, content, inner))


def note(text):
    return "<office:annotation><text:p>%s</text:p></office:annotation>" % escape(text)


def link(url, text):
    return ('<table:table-cell office:value-type="string"><text:p><text:a xlink:href=%s>%s</text:a></text:p>'
            '</table:table-cell>' % (quoteattr(url), escape(text)))


def rows(cells, last):
    """Table rows 1..last of cells given as {(row, column): cell XML} (row 1-based, column 0-based)."""
    out = []
    for r in range(1, last + 1):
        line, column = "", 0
        for c in sorted(c for (row, c) in cells if row == r):
            if c > column:
                line += '<table:table-cell table:number-columns-repeated="%d"/>' % (c - column)
            line += cells[(r, c)]
            column = c + 1
        out.append("<table:table-row>%s</table:table-row>" % line)
    return out


def chart():
    """A bar chart of the series B2:B8 and C2:C8, titled by B1 and C1."""
    series = "".join('<chart:series chart:values-cell-range-address="Data.%s2:Data.%s8" '
                     'chart:label-cell-address="Data.%s1" chart:class="chart:bar"/>' % (c, c, c) for c in "BC")
    return ('<draw:frame svg:width="8cm" svg:height="5cm" svg:x="18cm" svg:y="1cm"><draw:object>'
            '<office:document office:mimetype="application/vnd.oasis.opendocument.chart" office:version="1.2">'
            '<office:body><office:chart><chart:chart chart:class="chart:bar" svg:width="8cm" svg:height="5cm">'
            '<chart:plot-area table:cell-range-address="Data.B1:Data.C8" chart:data-source-has-labels="row">'
            '<chart:axis chart:dimension="x" chart:name="primary-x"/><chart:axis chart:dimension="y" '
            'chart:name="primary-y"/>%s</chart:plot-area></chart:chart></office:chart></office:body>'
            '</office:document></draw:object></draw:frame>' % series)


def data_sheet():
    c = {}
    for column, title in enumerate(["Item", "Qty", "Price", "Total", "Size"]):
        c[(1, column)] = cell(title)
    for r in range(2, 9):
        c[(r, 0)] = cell("abcdefg"[r - 2])
        c[(r, 1)] = cell(r - 1, ' table:content-validation-name="qty"')
        c[(r, 2)] = cell(10 * (r - 1), ' table:content-validation-name="price"', note("price note") if r == 3 else "")
        c[(r, 3)] = cell("of:=[.B%d]*[.C%d]" % (r, r))
        c[(r, 4)] = cell('of:=IF([.D%d]>100;"big";"small")' % r)
    for r, formula in enumerate(["SUM([.D2:.D8])", "[$Other.B2]*2", "SUM([$Other.B1:.B3])", "Total/Rate", "Gone*2",
                                 "Both", "COUNTA([.$A$2:.$A$8])", "[.A2]&[.B3]", "SUM([$Data.B2:$Other.B2])"], 1):
        c[(r, 6)] = cell("of:=" + formula)
    # LibreOffice refuses to insert rows where a part of an array now lies, so it starts in row 5
    c[(5, 7)] = cell("of:=[.C3:.C8]*2", ' table:number-matrix-columns-spanned="1" '
                                        'table:number-matrix-rows-spanned="6"')
    c[(10, 3)] = link("https://example.com/d", "link")
    c[(10, 4)] = cell("x", ' table:content-validation-name="pick"')
    c[(10, 5)] = cell(None, "", note("empty note"))
    # the data table: LibreOffice writes the input's column as 0 whatever it is, so it lies in A
    c[(11, 0)] = cell(3)
    c[(11, 1)] = cell(5)
    c[(12, 2)] = cell("of:=[.A11]*10")
    for r, value in ((13, 6), (14, 7), (15, 8)):
        c[(r, 1)] = cell(value)
        c[(r, 2)] = cell("of:=MULTIPLE.OPERATIONS([.C$12];[.$A$11];[.$B%d])" % r)
    c[(17, 0)] = cell("merged", ' table:number-columns-spanned="2" table:number-rows-spanned="2"')
    c[(17, 3)] = cell("wide", ' table:number-columns-spanned="2" table:number-rows-spanned="1"')
    lines = rows(c, 18)
    formats = ('<calcext:conditional-formats>'
               '<calcext:conditional-format calcext:target-range-address="Data.D2:Data.D8">'
               '<calcext:condition calcext:apply-style-name="Good" calcext:value="formula-is([.$C2]&gt;30)" '
               'calcext:base-cell-address="Data.D2"/></calcext:conditional-format>'
               '<calcext:conditional-format calcext:target-range-address="Data.B2:Data.B8">'
               '<calcext:condition calcext:apply-style-name="Bad" calcext:value="&gt;[.$B$11]" '
               'calcext:base-cell-address="Data.B2"/></calcext:conditional-format></calcext:conditional-formats>')
    names = ('<table:named-expressions><table:named-range table:name="Rate" table:base-cell-address="$Data.$A$1" '
             'table:cell-range-address="$Data.$C$2"/></table:named-expressions>')
    return ('<table:table table:name="Data" table:print-ranges="Data.A1:Data.G18"><table:shapes>%s</table:shapes>'
            '<table:table-header-columns><table:table-column table:number-columns-repeated="2"/>'
            '</table:table-header-columns><table:table-column table:number-columns-repeated="10"/>'
            '<table:table-header-rows>%s</table:table-header-rows>%s%s%s</table:table>'
            % (chart(), "".join(lines[:2]), "".join(lines[2:]), names, formats))


def other_sheet():
    c = {}
    for r in range(1, 4):
        c[(r, 0)] = cell(2 * r - 1)
        c[(r, 1)] = cell(2 * r)
    for column, formula in enumerate(["[$Data.D2]+1", "SUM([$Data.B2:.B8])", "[$Data.$B$3]", "SUM([$Data.D:.D])"]):
        c[(5, column)] = cell("of:=" + formula)
    c[(6, 0)] = cell("of:=SUM(OtherRange)")
    return '<table:table table:name="Other">%s</table:table>' % "".join(rows(c, 6))


def book():
    validations = ('<table:content-validations>'
                   '<table:content-validation table:name="pick" table:condition='
                   '"of:cell-content-is-in-list([.$C$2:.$C$8])" table:allow-empty-cell="true" '
                   'table:base-cell-address="Data.E10"/>'
                   '<table:content-validation table:name="qty" table:condition="of:cell-content-is-decimal-number() '
                   'and cell-content-is-between(0,[.$B$11]*100)" table:allow-empty-cell="true" '
                   'table:base-cell-address="Data.B2"/>'
                   '<table:content-validation table:name="price" table:condition='
                   '"of:is-true-formula([.C2]&gt;[.B2])" table:allow-empty-cell="true" '
                   'table:base-cell-address="Data.C2"/></table:content-validations>')
    names = ('<table:named-expressions>'
             '<table:named-range table:name="Total" table:base-cell-address="$Data.$A$1" '
             'table:cell-range-address="$Data.$D$2:.$D$8"/>'
             '<table:named-range table:name="Gone" table:base-cell-address="$Data.$A$1" '
             'table:cell-range-address="$Other.$B$1"/>'
             '<table:named-expression table:name="Both" table:base-cell-address="$Data.$A$1" '
             'table:expression="of:=Gone+1"/>'
             '<table:named-range table:name="OtherRange" table:base-cell-address="$Data.$A$1" '
             'table:cell-range-address="$Other.$A$1:.$B$3"/></table:named-expressions>')
    filters = ('<table:database-ranges><table:database-range table:name="__Anonymous_Sheet_DB__0" '
               'table:target-range-address="Data.A1:Data.E8" table:display-filter-buttons="true"/>'
               '</table:database-ranges>')
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document %s office:version="1.2" '
            'office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body><office:spreadsheet>'
            '%s%s%s%s%s</office:spreadsheet></office:body></office:document>\n'
            % (" ".join('xmlns:%s="%s"' % item for item in NS.items()), validations, data_sheet(), other_sheet(),
               names, filters))


if __name__ == "__main__":
    with open(sys.argv[1], "w", encoding="utf-8") as f:
        f.write(book())
