#!/usr/bin/python3
"""Prints what LibreOffice holds of a workbook that a structure edit reaches, from the OpenDocument
file it stored of it (.ods, or a flat .fods), one sorted line per item:
  SHEET print ranges RANGES | SHEET print title rows FIRST-LAST | SHEET print title columns A-B
  SHEET!CELL FORMULA = VALUE           every cell with a formula or a value
  SHEET!CELL array RANGE | merged RANGE | note TEXT | link URL
  SHEET chart N range R | SHEET chart N series values V label L categories C
  SHEET conditional format RANGES CONDITION base CELL
  SHEET validation CELLS CONDITION base CELL
  autofilter RANGE | database range NAME RANGE
  SCOPE NAME = WHAT                    named ranges and expressions, the workbook's and each sheet's
Usage: structure_view.py ODS..., each printed after a line "== ODS" when there are several."""

import sys
import xml.etree.ElementTree as ET
import zipfile

from formula_view import column_name

NS = {"table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
      "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
      "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
      "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
      "chart": "urn:oasis:names:tc:opendocument:xmlns:chart:1.0",
      "xlink": "http://www.w3.org/1999/xlink",
      "calcext": "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"}


def tag(name):
    prefix, local = name.split(":")
    return "{%s}%s" % (NS[prefix], local)


def attr(element, name):
    return element.get(tag(name))


def cell_name(row, column):
    return "%s%d" % (column_name(column), row + 1)


def area(row, column, rows, columns):
    first = cell_name(row, column)
    return first if rows == 1 and columns == 1 else "%s:%s" % (first, cell_name(row + rows - 1, column + columns - 1))


def text_of(element):
    """The text of the paragraphs under an element, paragraphs joined by "|"."""
    return "|".join("".join(p.itertext()) for p in element.iter(tag("text:p")))


def table_rows(table, header):
    """The rows of a sheet in order (not those of charts inside it), each with whether it is a print title."""
    for child in table:
        if child.tag == tag("table:table-row"):
            yield child, header
        elif child.tag in (tag("table:table-header-rows"), tag("table:table-row-group"), tag("table:table-rows")):
            yield from table_rows(child, header or child.tag == tag("table:table-header-rows"))


def table_columns(table, header):
    for child in table:
        if child.tag == tag("table:table-column"):
            yield child, header
        elif child.tag in (tag("table:table-header-columns"), tag("table:table-column-group"),
                           tag("table:table-columns")):
            yield from table_columns(child, header or child.tag == tag("table:table-header-columns"))


def spans(numbers):
    """Sorted numbers as runs "first-last"."""
    out, numbers = [], sorted(numbers)
    for n in numbers:
        if out and out[-1][1] == n - 1:
            out[-1][1] = n
        else:
            out.append([n, n])
    return out


def cells_as_ranges(cells):
    """Cells (row, column) as column runs joined into rectangles, sorted: "B2:B8 C2"."""
    columns = {}
    for row, column in cells:
        columns.setdefault(column, []).append(row)
    runs = {}
    for column, rows in columns.items():
        for first, last in spans(rows):
            runs.setdefault((first, last), []).append(column)
    out = []
    for (first, last), cols in sorted(runs.items(), key=lambda item: (min(item[1]), item[0])):
        for c1, c2 in spans(cols):
            out.append(area(first, c1, last - first + 1, c2 - c1 + 1))
    return " ".join(sorted(out))


def charts(sheet, frame, number, anchor, package, out):
    document = frame.find("draw:object/office:document", NS)
    target = frame.find("draw:object", NS)
    if document is None and target is not None and package:
        document = ET.fromstring(package.read(target.get(tag("xlink:href")).lstrip("./") + "/content.xml"))
    if document is None:
        return
    chart = document.find(".//chart:chart", NS)
    plot = chart.find("chart:plot-area", NS) if chart is not None else None
    if plot is None:
        return
    out.append("%s chart %d at %s range %s" % (sheet, number, anchor, attr(plot, "table:cell-range-address")))
    categories = [attr(c, "table:cell-range-address") for c in plot.iter(tag("chart:categories"))]
    for series in plot.findall("chart:series", NS):
        domains = [attr(d, "table:cell-range-address") for d in series.findall("chart:domain", NS)]
        out.append("%s chart %d series values %s label %s categories %s%s"
                   % (sheet, number, attr(series, "chart:values-cell-range-address"),
                      attr(series, "chart:label-cell-address"), " ".join(c or "" for c in categories) or "none",
                      "".join(" domain " + (d or "") for d in domains)))


def sheet_lines(table, validations, package, out):
    sheet = attr(table, "table:name")
    out.append("%s print ranges %s" % (sheet, attr(table, "table:print-ranges")))
    used, title_rows, title_columns, shapes, by_validation = [], [], [], [], {}
    column = 0
    for element, header in table_columns(table, False):
        repeat = int(attr(element, "table:number-columns-repeated") or 1)
        if header:
            title_columns += range(column, column + repeat)
        column += repeat
    row = 0
    for element, header in table_rows(table, False):
        repeat = int(attr(element, "table:number-rows-repeated") or 1)
        if header:
            title_rows += range(row, row + repeat)
        column = 0
        for item in element:
            span = int(attr(item, "table:number-columns-repeated") or 1)
            plain = ("table:number-columns-repeated", "table:style-name")
            interesting = len(item) or any(key not in [tag(k) for k in plain] for key in item.attrib)
            for r in range(row, row + repeat) if interesting else ():
                for c in range(column, column + span):
                    place = "%s!%s" % (sheet, cell_name(r, c))
                    formula = attr(item, "table:formula")
                    kind = attr(item, "office:value-type")
                    if kind in ("float", "percentage", "currency"):
                        value = attr(item, "office:value")
                    elif kind == "boolean":
                        value = attr(item, "office:boolean-value")
                    elif kind or formula:
                        value = "".join("".join(p.itertext()) for p in item.findall("text:p", NS))
                    else:
                        value = None
                    if formula or value is not None:
                        used.append("%s %s= %s" % (place, formula + " " if formula else "", value))
                    matrix = attr(item, "table:number-matrix-rows-spanned")
                    if matrix:
                        used.append("%s array %s" % (place, area(r, c, int(matrix),
                                                                int(attr(item, "table:number-matrix-columns-spanned")))))
                    merged = (int(attr(item, "table:number-rows-spanned") or 1),
                              int(attr(item, "table:number-columns-spanned") or 1))
                    if merged != (1, 1):
                        used.append("%s merged %s" % (place, area(r, c, *merged)))
                    for annotation in item.findall("office:annotation", NS):
                        used.append("%s note %s" % (place, text_of(annotation)))
                    for anchor in item.iter(tag("text:a")):
                        used.append("%s link %s" % (place, anchor.get(tag("xlink:href"))))
                    name = attr(item, "table:content-validation-name")
                    if name:
                        by_validation.setdefault(name, []).append((r, c))
                    for frame in item.findall("draw:frame", NS):
                        shapes.append((frame, "%s-%s" % (cell_name(r, c), attr(frame, "table:end-cell-address"))))
            column += span
        row += repeat
    for frame in table.findall("table:shapes/draw:frame", NS):
        shapes.append((frame, "page"))
    for number, (frame, anchor) in enumerate(shapes, 1):
        charts(sheet, frame, number, anchor, package, out)
    for first, last in spans(title_rows):
        out.append("%s print title rows %d-%d" % (sheet, first + 1, last + 1))
    for first, last in spans(title_columns):
        out.append("%s print title columns %s-%s" % (sheet, column_name(first), column_name(last)))
    out.extend(used)
    for name, cells in by_validation.items():
        rule = validations.get(name)
        out.append("%s validation %s %s base %s" % (sheet, cells_as_ranges(cells), attr(rule, "table:condition"),
                                                    attr(rule, "table:base-cell-address")))
    for block in table.findall("calcext:conditional-formats/calcext:conditional-format", NS):
        for condition in block:
            out.append("%s conditional format %s %s %s base %s"
                       % (sheet, attr(block, "calcext:target-range-address"), condition.tag.split("}")[1],
                          attr(condition, "calcext:value"), attr(condition, "calcext:base-cell-address")))
    names(table, sheet, out)


def names(owner, where, out):
    for block in owner.findall("table:named-expressions", NS):
        for item in block:
            value = attr(item, "table:cell-range-address") or attr(item, "table:expression") or "(nothing)"
            out.append("%s name %s = %s" % (where, attr(item, "table:name"), value))


def view(path):
    package = zipfile.ZipFile(path) if zipfile.is_zipfile(path) else None
    root = ET.fromstring(package.read("content.xml")) if package else ET.parse(path).getroot()
    spreadsheet = root.find("office:body/office:spreadsheet", NS)
    validations = {attr(v, "table:name"): v
                   for v in spreadsheet.findall("table:content-validations/table:content-validation", NS)}
    out = []
    for table in spreadsheet.findall("table:table", NS):
        sheet_lines(table, validations, package, out)
    names(spreadsheet, "workbook", out)
    for block in spreadsheet.findall("table:database-ranges/table:database-range", NS):
        target = attr(block, "table:target-range-address")
        if attr(block, "table:display-filter-buttons") == "true":
            out.append("autofilter %s" % target)
        else:
            out.append("database range %s %s" % (attr(block, "table:name"), target))
    return sorted(out)


def main():
    for path in sys.argv[1:]:
        if len(sys.argv) > 2:
            print("== " + path)
        print("\n".join(view(path)))


if __name__ == "__main__":
    main()
