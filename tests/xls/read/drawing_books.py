#!/usr/bin/python3
"""Workbooks with charts, pictures, groups and notes for the drawing resave interop tests, and what
LibreOffice makes of them.
Usage:
  drawing_books.py fods KIND PNG OUT   writes a flat OpenDocument spreadsheet for LibreOffice:
      chart-fonts  a bar chart whose title is 16 pt bold, its axes 7 and 9 pt
      charts       two charts of the same numbers
      group        a note, a group of two pictures, then a picture and a chart
      notes        notes at K14 (the columns right of it, L and M, 31.5 and 10 mm wide), B3 and IV1
      edges        columns of 2 cm and rows of 5 mm, two pictures and a chart whose corners lie on
                   cell edges (LibreOffice writes some of them as the ends of the cells before)
  drawing_books.py patch KIND IN OUT   copies a .xls file with its workbook stream changed:
      continue     the MSODRAWING record right after the EOF of the first chart in a sheet becomes
                   a CONTINUE record
      dg-version0  the sheet drawing's container (DgContainer) gets the version 0 in its header
      mac-pict     every picture store entry whose blip is a WMF gets a PICT blip, as a Mac writes
                   them: the entry says WMF for Windows and PICT for the Mac
      edge-1024    the picture anchored from (col 7, dx 0, row 1, dy 0) to (9, 0, 5, 0) ends at
                   (8, 1024, 4, 256) instead, the same corner
      bad-blip     the first picture store entry's size is one more than its blip's
      drop-note    the last NOTE record leaves the stream (the sheet's note shape stays); zero
                   bytes at the end keep the stream's size
  drawing_books.py shapes ODS          what an OpenDocument spreadsheet holds: a line per sheet with its
      charts, pictures (frames outside groups), groups and notes, then a line per chart with the font
      size and weight of its title and axes."""

import base64
import re
import shutil
import struct
import sys
import xml.etree.ElementTree as ET
import zipfile

import olefile

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
    "chart": "urn:oasis:names:tc:opendocument:xmlns:chart:1.0",
}

HEAD = ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document %s office:version="1.2" '
        'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
        % " ".join('xmlns:%s="%s"' % item for item in NS.items()))


def chart(kind, x, y, title="", styles=""):
    """A chart frame of the numbers in Data.B1:B3; styles names the title's and axes' styles."""
    names = dict(re.findall(r'style:name="(\w+)"', styles) and
                 [(n, n) for n in re.findall(r'style:name="(\w+)"', styles)])
    title_el = ('<chart:title chart:style-name="title"><text:p>%s</text:p></chart:title>' % title
                if "title" in names else "")
    x_style = ' chart:style-name="ax7"' if "ax7" in names else ""
    y_style = ' chart:style-name="ax9"' if "ax9" in names else ""
    return ('<draw:frame svg:width="8cm" svg:height="5cm" svg:x="%s" svg:y="%s"><draw:object>'
            '<office:document office:mimetype="application/vnd.oasis.opendocument.chart" office:version="1.2">'
            '<office:automatic-styles>%s</office:automatic-styles><office:body><office:chart>'
            '<chart:chart chart:class="chart:%s" svg:width="8cm" svg:height="5cm">%s'
            '<chart:plot-area table:cell-range-address="Data.B1:Data.B3" chart:data-source-has-labels="none">'
            '<chart:axis chart:dimension="x" chart:name="primary-x"%s/>'
            '<chart:axis chart:dimension="y" chart:name="primary-y"%s/>'
            '<chart:series chart:values-cell-range-address="Data.B1:Data.B3" chart:class="chart:%s">'
            '<chart:data-point chart:repeated="3"/></chart:series></chart:plot-area></chart:chart>'
            '</office:chart></office:body></office:document></draw:object></draw:frame>'
            % (x, y, styles, kind, title_el, x_style, y_style, kind))


def picture(png, x, y, size="2cm"):
    return ('<draw:frame svg:width="%s" svg:height="%s" svg:x="%s" svg:y="%s"><draw:image>'
            '<office:binary-data>%s</office:binary-data></draw:image></draw:frame>' % (size, size, x, y, png))


def cell(value=None, note=None):
    inner = "<office:annotation><text:p>%s</text:p></office:annotation>" % note if note else ""
    if value is None:
        return "<table:table-cell>%s</table:table-cell>" % inner
    return '<table:table-cell office:value-type="float" office:value="%s">%s</table:table-cell>' % (value, inner)


def data_rows(note=None):
    """Data.A1:B3: x, y, z beside 3, 5, 2; the note, if any, at B1."""
    rows = []
    for i, (label, value) in enumerate([("x", 3), ("y", 5), ("z", 2)]):
        rows.append('<table:table-row><table:table-cell office:value-type="string"><text:p>%s</text:p>'
                    '</table:table-cell>%s</table:table-row>' % (label, cell(value, note if i == 0 else None)))
    return "".join(rows)


def document(tables, styles=""):
    return (HEAD + "<office:automatic-styles>%s</office:automatic-styles><office:body><office:spreadsheet>"
            "%s</office:spreadsheet></office:body></office:document>\n" % (styles, tables))


def table(name, shapes, rows, columns=""):
    return ('<table:table table:name="%s">%s<table:shapes>%s</table:shapes>%s</table:table>'
            % (name, columns, shapes, rows))


def fods(kind, png):
    if kind == "chart-fonts":
        styles = ('<style:style style:name="title" style:family="chart"><style:text-properties '
                  'fo:font-size="16pt" fo:font-weight="bold"/></style:style>'
                  '<style:style style:name="ax7" style:family="chart"><style:chart-properties '
                  'chart:display-label="true"/><style:text-properties fo:font-size="7pt"/></style:style>'
                  '<style:style style:name="ax9" style:family="chart"><style:chart-properties '
                  'chart:display-label="true"/><style:text-properties fo:font-size="9pt"/></style:style>')
        return document(table("Data", chart("bar", "3cm", "1cm", "Big Title", styles), data_rows()))
    if kind == "charts":
        return document(table("Data", chart("bar", "3cm", "1cm") + chart("line", "3cm", "7cm"), data_rows()))
    if kind == "group":
        shapes = ('<draw:g>%s%s</draw:g>' % (picture(png, "1cm", "1cm"), picture(png, "4cm", "1cm")) +
                  picture(png, "1cm", "5cm", "3cm") + chart("bar", "6cm", "5cm"))
        return document(table("Data", shapes, data_rows("a note")))
    if kind == "notes":
        columns = ('<table:table-column table:style-name="co1" table:number-columns-repeated="11"/>'
                   '<table:table-column table:style-name="coL"/><table:table-column table:style-name="coM"/>'
                   '<table:table-column table:style-name="co1" table:number-columns-repeated="243"/>')
        styles = ''.join('<style:style style:name="%s" style:family="table-column"><style:table-column-properties '
                         'style:column-width="%s"/></style:style>' % s
                         for s in (("co1", "2.258cm"), ("coL", "3.15cm"), ("coM", "1cm")))
        empty = "<table:table-row><table:table-cell/></table:table-row>"
        rows = [empty] * 14
        rows[0] = ('<table:table-row>%s<table:table-cell table:number-columns-repeated="254"/>%s'
                   '</table:table-row>' % (cell(1), cell(2, "last column")))
        rows[2] = '<table:table-row><table:table-cell/>%s</table:table-row>' % cell(3, "at B3")
        rows[13] = ('<table:table-row><table:table-cell table:number-columns-repeated="10"/>%s'
                    '</table:table-row>' % cell(14, "beside unequal columns"))
        return document(table("Notes", "", "".join(rows), columns), styles)
    if kind == "edges":
        styles = ('<style:style style:name="co" style:family="table-column"><style:table-column-properties '
                  'style:column-width="2cm"/></style:style><style:style style:name="ro" style:family="table-row">'
                  '<style:table-row-properties style:row-height="0.5cm" style:use-optimal-row-height="false"/>'
                  '</style:style>')
        frames = "".join('<draw:frame svg:width="4cm" svg:height="2cm" svg:x="%s" svg:y="%s"><draw:image>'
                         '<office:binary-data>%s</office:binary-data></draw:image></draw:frame>' % (x, y, png)
                         for x, y in (("14cm", "0.5cm"), ("2cm", "4cm")))
        columns = '<table:table-column table:style-name="co" table:number-columns-repeated="20"/>'
        rows = "".join('<table:table-row table:style-name="ro"><table:table-cell office:value-type="float" '
                       'office:value="%d"/></table:table-row>' % (i + 1) for i in range(30))
        return document(table("Data", frames + chart("bar", "2cm", "6cm"), rows, columns), styles)
    raise SystemExit("unknown kind " + kind)


def records(data):
    """(id, offset of the body, length) of every record of a workbook stream."""
    at, out = 0, []
    while at + 4 <= len(data):
        rid, length = struct.unpack_from("<HH", data, at)
        out.append((rid, at + 4, length))
        at += 4 + length
    return out


def escher(data, at, end):
    """(version and instance word, type, offset of the body, length) of the drawing records from at
    to end, containers entered."""
    out = []
    while at + 8 <= end:
        word, kind, length = struct.unpack_from("<HHI", data, at)
        out.append((word, kind, at + 8, length))
        at += 8 + (0 if word & 0xF == 0xF else length)
    return out


def patch_pictures(kind, data):
    for rid, body, length in records(data):
        if rid == 0x00EC and kind == "edge-1024":
            for _, fbt, at, size in escher(data, body, body + length):
                if fbt == 0xF010 and size == 18 and struct.unpack_from("<8H", data, at + 2) == (7, 0, 1, 0, 9, 0, 5, 0):
                    struct.pack_into("<4H", data, at + 10, 8, 1024, 4, 256)
                    return True
        if rid != 0x00EB or kind == "edge-1024":
            continue
        entries = [(at, size) for _, fbt, at, size in escher(data, body, body + length) if fbt == 0xF007]
        if kind == "bad-blip" and entries:
            at = entries[0][0]
            struct.pack_into("<I", data, at + 20, struct.unpack_from("<I", data, at + 20)[0] + 1)
            return True
        done = False
        for at, size in entries:
            blip = at + 36 + data[at + 33]
            if kind == "mac-pict" and struct.unpack_from("<H", data, blip + 2)[0] == 0xF01B:
                struct.pack_into("<HH", data, blip, 0x5420, 0xF01C)
                data[at + 1] = 4
                done = True
        return done
    return False


def drop_note(data):
    notes = [(body, length) for rid, body, length in records(data) if rid == 0x001C]
    if not notes:
        return False
    body, length = notes[-1]
    data[body - 4:] = data[body + length:] + bytes(4 + length)
    return True


def patch(kind, src, dst):
    shutil.copy(src, dst)
    ole = olefile.OleFileIO(dst, write_mode=True)
    data = bytearray(ole.openstream("Workbook").read())
    if kind in ("mac-pict", "edge-1024", "bad-blip", "drop-note"):
        if not (drop_note(data) if kind == "drop-note" else patch_pictures(kind, data)):
            raise SystemExit("nothing to patch in " + src)
        ole.write_stream("Workbook", bytes(data))
        ole.close()
        return
    at, in_chart, after_chart, done = 0, False, False, False
    while at + 4 <= len(data) and not done:
        rid, length = struct.unpack_from("<HH", data, at)
        if kind == "continue" and rid == 0x00EC and after_chart:
            struct.pack_into("<H", data, at, 0x003C)
            done = True
        if kind == "dg-version0" and rid == 0x00EC and data[at + 4:at + 8] == b"\x0f\x00\x02\xf0":
            data[at + 4] = 0
            done = True
        after_chart = rid == 0x000A and in_chart
        if rid == 0x0809:
            in_chart = struct.unpack_from("<H", data, at + 6)[0] == 0x0020
        elif rid == 0x000A:
            in_chart = False
        at += 4 + length
    if not done:
        raise SystemExit("nothing to patch in " + src)
    ole.write_stream("Workbook", bytes(data))
    ole.close()


def q(tag):
    prefix, name = tag.split(":")
    return "{%s}%s" % (NS[prefix], name)


def shapes(path):
    book = zipfile.ZipFile(path)
    root = ET.fromstring(book.read("content.xml"))
    out = []
    charts = []
    for sheet in root.find(q("office:body")).find(q("office:spreadsheet")).findall(q("table:table")):
        counts = {"charts": 0, "pictures": 0, "groups": 0, "notes": len(list(sheet.iter(q("office:annotation"))))}
        holder = sheet.find(q("table:shapes"))
        for element in (list(holder) if holder is not None else []):
            if element.tag == q("draw:g"):
                counts["groups"] += 1
            elif element.tag == q("draw:frame"):
                obj = element.find(q("draw:object"))
                if obj is not None:
                    counts["charts"] += 1
                    charts.append(obj.get("{http://www.w3.org/1999/xlink}href").lstrip("./"))
                elif element.find(q("draw:image")) is not None:
                    counts["pictures"] += 1
        out.append("sheet %s: %s" % (sheet.get(q("table:name")), ", ".join(
            "%d %s" % (counts[k], k) for k in ("charts", "pictures", "groups", "notes"))))
    for name in charts:
        chart = ET.fromstring(book.read(name + "/content.xml"))
        styles = {}
        for style in chart.iter(q("style:style")):
            props = style.find(q("style:text-properties"))
            if props is not None:
                styles[style.get(q("style:name"))] = "%s%s" % (
                    props.get(q("fo:font-size"), "?"), " bold" if props.get(q("fo:font-weight")) == "bold" else "")
        parts = ["%s %s" % (e.tag.split("}")[1], styles.get(e.get(q("chart:style-name")), "-"))
                 for e in chart.iter() if e.tag in (q("chart:title"), q("chart:axis"))]
        out.append("chart: " + ", ".join(parts))
    print("\n".join(out))


def main():
    args = sys.argv[1:]
    if len(args) == 4 and args[0] == "fods":
        png = base64.b64encode(open(args[2], "rb").read()).decode()
        with open(args[3], "w", encoding="utf-8") as out:
            out.write(fods(args[1], png))
    elif len(args) == 4 and args[0] == "patch":
        patch(args[1], args[2], args[3])
    elif len(args) == 2 and args[0] == "shapes":
        shapes(args[1])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main()
