#!/usr/bin/python3
"""Writes the source workbooks of the round-trip interop tests, each for the program that turns it
into a .xls file: gnumeric XML for ssconvert, a flat OpenDocument file for LibreOffice, or a bare
BIFF8 workbook stream made record by record.
Usage: interop_books.py KIND OUT, KIND one of
  long-gnumeric   a formula whose text result is 3,000 characters (sheet Long), notes of 3,000
                  characters and of a few words (sheet Notes)
  long-fods       a formula whose text result is 24,732 characters, with a Japanese character
  cp932-gnumeric  texts whose Windows-1252 bytes are Japanese in code page 932: sheet name, cells, a
                  name, a note, a font and a number format; change the CODEPAGE record of gnumeric's
                  BIFF5 file with `codepage932`
  array-gnumeric  the name Arr={1,2,3} and A1=SUM(Arr)
  iferror-gnumeric  A1=IFERROR(1/0,"caught")
  udf-biff8       cells that call the VBA function Square through a name with the function bit
                  (tName, the arguments, tFuncVar with function number 255) with their cached
                  numbers, and the command macro COB_To_Clipboard, a name without a formula
  deleted-fods    formulas and names on Sheet1 that point into a deleted sheet next to good
                  references into Sheet3 ($#REF! in the flat file; LibreOffice writes an EXTERNSHEET
                  entry without a sheet)
  print-fods      print ranges of two sheets, repeated rows of one and repeated columns of the
                  other, beside a formula into a deleted sheet
  print-gnumeric  a print area and repeated rows of a sheet; gnumeric adds a print area of #REF! and
                  a sheet title for every sheet
or: interop_books.py codepage932 IN OUT, which copies a BIFF5 file with its CODEPAGE record 1252
changed to 932."""

import struct
import sys
from xml.sax.saxutils import escape, quoteattr

LONG_NOTE = " ".join("note%d" % i for i in range(600))[:3000]


def gnumeric(sheets, names=""):
    """sheets: (name, inner XML of the sheet) pairs."""
    index = "".join("<gnm:SheetName>%s</gnm:SheetName>" % escape(n) for n, _ in sheets)
    body = "".join("<gnm:Sheet><gnm:Name>%s</gnm:Name><gnm:MaxCol>4</gnm:MaxCol><gnm:MaxRow>4</gnm:MaxRow>"
                   "%s</gnm:Sheet>" % (escape(n), inner) for n, inner in sheets)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">'
            "<gnm:SheetNameIndex>%s</gnm:SheetNameIndex><gnm:Names>%s</gnm:Names>"
            "<gnm:Sheets>%s</gnm:Sheets></gnm:Workbook>\n" % (index, names, body))


def name(text, value):
    return ("<gnm:Name><gnm:name>%s</gnm:name><gnm:value>%s</gnm:value>"
            "<gnm:position>A1</gnm:position></gnm:Name>" % (escape(text), escape(value)))


def cells(*items):
    """(row, column, content, value type or None for a formula)"""
    out = []
    for row, column, content, kind in items:
        kind_attr = ' ValueType="%d"' % kind if kind else ""
        out.append('<gnm:Cell Row="%d" Col="%d"%s>%s</gnm:Cell>' % (row, column, kind_attr, escape(content)))
    return "<gnm:Cells>%s</gnm:Cells>" % "".join(out)


def notes(*items):
    return "<gnm:Objects>%s</gnm:Objects>" % "".join(
        "<gnm:CellComment ObjectBound=%s Text=%s/>" % (quoteattr(at), quoteattr(text)) for at, text in items)


TEXT, NUMBER = 60, 40


def long_gnumeric():
    return gnumeric([("Long", cells((0, 0, '=REPT("ab",1500)', None), (0, 1, "after", TEXT))),
                     ("Notes", notes(("A1", "short note"), ("B2", LONG_NOTE), ("C3", "last note"))
                      + cells((0, 0, "text", TEXT), (1, 1, "2.5", NUMBER), (2, 2, "3", NUMBER)))])


def long_fods():
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
            '<office:body><office:spreadsheet><table:table table:name="Long"><table:table-row>'
            '<table:table-cell table:formula="of:=REPT(&quot;long text &quot;;2473)&amp;&quot;&#x65E5;!&quot;"/>'
            '<table:table-cell office:value-type="float" office:value="3"><office:annotation>'
            '<text:p>a note</text:p></office:annotation></table:table-cell>'
            '</table:table-row></table:table></office:spreadsheet></office:body></office:document>\n')


def fods(tables, names=""):
    """A flat OpenDocument spreadsheet of the inner XML of its tables and named expressions."""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" '
            'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
            '<office:body><office:spreadsheet>%s<table:named-expressions>%s</table:named-expressions>'
            '</office:spreadsheet></office:body></office:document>\n' % (tables, names))


def fods_cell(content):
    """A number, or a formula when the content begins with "of:="."""
    if content.startswith("of:="):
        return '<table:table-cell table:formula=%s/>' % quoteattr(content)
    return '<table:table-cell office:value-type="float" office:value="%s"/>' % content


def fods_row(*contents):
    return "<table:table-row>%s</table:table-row>" % "".join(fods_cell(c) for c in contents)


def deleted_fods():
    sheet1 = ('<table:table table:name="Sheet1">'
              + fods_row("5", "of:=[$#REF!.B5]+[.A1]", "of:=SUM([$#REF!.A1:.B3])", "of:=[$Sheet3.A1]*2")
              + fods_row("of:=IF([.A1]=5;VLOOKUP(2;[$Sheet3.A1:.B2];2;0);VLOOKUP(2;[$#REF!.A:.B];2;0))",
                         "of:=DelExpr*2", "of:=SUM(DelName)")
              + "</table:table>")
    sheet3 = '<table:table table:name="Sheet3">%s%s</table:table>' % (fods_row("7", "1"), fods_row("2", "3"))
    names = ('<table:named-range table:name="DelName" table:base-cell-address="$Sheet1.$A$1" '
             'table:cell-range-address="$#REF!.$A$1:.$B$2"/>'
             '<table:named-expression table:name="DelExpr" table:base-cell-address="$Sheet1.$A$1" '
             'table:expression="of:=[$#REF!.$C$3]+[$Sheet3.$A$1]"/>'
             '<table:named-range table:name="Good" table:base-cell-address="$Sheet1.$A$1" '
             'table:cell-range-address="$Sheet3.$A$1:.$B$2"/>')
    return fods(sheet1 + sheet3, names)


def print_fods():
    sheet1 = ('<table:table table:name="Sheet1" table:print-ranges="Sheet1.A1:Sheet1.X160">'
              '<table:table-header-rows>%s</table:table-header-rows>%s</table:table>'
              % (fods_row("1"), fods_row("5", "of:=[$#REF!.B5]+[.A1]")))
    sheet3 = ('<table:table table:name="Sheet3" table:print-ranges="Sheet3.B2:Sheet3.C4">'
              '<table:table-header-columns><table:table-column/></table:table-header-columns>'
              '<table:table-column/>%s</table:table>' % fods_row("7", "of:=[.A1]+1"))
    return fods(sheet1 + sheet3)


def print_gnumeric():
    data = ('<gnm:Names>%s</gnm:Names><gnm:PrintInformation><gnm:repeat_top value="$1:$2"/>'
            '</gnm:PrintInformation>' % name("Print_Area", "$A$1:$C$20")
            + cells((0, 0, "5", NUMBER), (0, 1, "=A1*2", None)))
    return gnumeric([("Data", data), ("More", cells((0, 0, "1", NUMBER), (0, 1, "=Data!A1+A1", None)))])


def cp1252(text):
    """The characters whose Windows-1252 bytes are the text's code page 932 bytes."""
    return text.encode("cp932").decode("cp1252")


def cp932_gnumeric():
    sheet = cp1252("東京")
    # the font and the number format of B1
    style = ('<gnm:Styles><gnm:StyleRegion startCol="1" startRow="0" endCol="1" endRow="0">'
             '<gnm:Style HAlign="1" VAlign="2" WrapText="0" ShrinkToFit="0" Rotation="0" Shade="0" '
             'Indent="0" Locked="1" Hidden="0" Fore="0:0:0" Back="FFFF:FFFF:FFFF" PatternColor="0:0:0" '
             'Format=%s><gnm:Font Unit="10" Bold="0" Italic="0" Underline="0" StrikeThrough="0" '
             'Script="0">%s</gnm:Font></gnm:Style></gnm:StyleRegion></gnm:Styles>'
             % (quoteattr('0"%s"' % cp1252("円")), escape(cp1252("福岡"))))
    inner = style + notes(("A1", cp1252("山田 田中"))) + cells(
        (0, 0, cp1252("こんにちは"), TEXT), (0, 1, "1500", NUMBER), (1, 0, cp1252("北海道 名古屋"), TEXT),
        (2, 0, '=IF(A1="%s",1,0)' % cp1252("こんにちは"), None))
    return gnumeric([(sheet, inner)], name(cp1252("価格"), "'%s'!$B$1" % sheet))


def array_gnumeric():
    return gnumeric([("Data", cells((0, 0, "=SUM(Arr)", None)))], name("Arr", "{1,2,3}"))


def iferror_gnumeric():
    return gnumeric([("Data", cells((0, 0, '=IFERROR(1/0,"caught")', None), (0, 1, "2", NUMBER)))])


def record(rid, body=b""):
    return struct.pack("<HH", rid, len(body)) + body


def udf_biff8():
    def macro_name(options, text):
        # options, shortcut, length, formula size 0, reserved, sheet 0 (workbook), four empty texts,
        # the name as 8-bit characters
        return record(0x0018, struct.pack("<HBBHHH4B", options, 0, len(text), 0, 0, 0, 0, 0, 0, 0)
                      + b"\x00" + text.encode("latin-1"))

    def call_square(row, argument):
        # tName (reference class) of name 1, tInt, tFuncVar (value class): 2 arguments, function 255
        tokens = (struct.pack("<BHH", 0x23, 1, 0) + struct.pack("<BH", 0x1E, argument)
                  + struct.pack("<BBH", 0x42, 2, 0x00FF))
        return record(0x0006, struct.pack("<HHHdHIH", row, 0, 15, float(argument * argument), 0, 0,
                                          len(tokens)) + tokens)

    sheet = record(0x0809, struct.pack("<HHHHII", 0x0600, 0x0010, 0, 0, 0, 0))
    sheet += record(0x0200, struct.pack("<IIHHH", 0, 4, 0, 1, 0))
    for row in range(3):
        sheet += call_square(row, row + 2)
    sheet += record(0x0203, struct.pack("<HHHd", 3, 0, 15, 7.0))
    sheet += record(0x000A)

    def globals_part(sheet_offset):
        g = record(0x0809, struct.pack("<HHHHII", 0x0600, 0x0005, 0, 0, 0, 0))
        g += record(0x0042, struct.pack("<H", 1200))
        for _ in range(5):
            g += record(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) + b"\x05\x00Arial")
        # 15 style XFs and the cell XF 15, all with font 0 and format 0
        for i in range(16):
            g += record(0x00E0, struct.pack("<HHHBBBBIIH", 0, 0, 0xFFF5 if i < 15 else 0x0001,
                                            0x20, 0, 0, 0, 0, 0, 0x20C0))
        g += macro_name(0x000E, "Square")  # function, VBA, procedure
        g += macro_name(0x000C, "COB_To_Clipboard")  # command: VBA, procedure
        g += record(0x0085, struct.pack("<IBBBB", sheet_offset, 0, 0, 4, 0) + b"Data")
        g += record(0x000A)
        return g

    return globals_part(len(globals_part(0))) + sheet


def codepage932(source, target):
    with open(source, "rb") as f:
        data = f.read()
    before, after = bytes.fromhex("42000200e404"), bytes.fromhex("42000200a403")
    if data.count(before) != 1:
        sys.exit("no single CODEPAGE 1252 record in " + source)
    with open(target, "wb") as f:
        f.write(data.replace(before, after))


def main():
    if sys.argv[1] == "codepage932":
        codepage932(sys.argv[2], sys.argv[3])
        return
    makers = {"long-gnumeric": long_gnumeric, "long-fods": long_fods, "cp932-gnumeric": cp932_gnumeric,
              "array-gnumeric": array_gnumeric, "iferror-gnumeric": iferror_gnumeric, "udf-biff8": udf_biff8,
              "deleted-fods": deleted_fods, "print-fods": print_fods, "print-gnumeric": print_gnumeric}
    book = makers[sys.argv[1]]()
    with open(sys.argv[2], "wb") as f:
        f.write(book if isinstance(book, bytes) else book.encode("utf-8"))


if __name__ == "__main__":
    main()
