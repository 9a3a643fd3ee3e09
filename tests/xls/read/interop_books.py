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
  tokens-fods     formula forms LibreOffice writes: a data table (MULTIPLE.OPERATIONS, TABLE records)
                  whose first cell's result is text, shared formulas of IF and CHOOSE chains with
                  strings, arguments left out, an intersection and a union (tMemFunc)
  tokens-gnumeric arguments left out, an intersection and a union, a column of like formulas
  kept-fods       IF and CHOOSE down a column (shared formulas), TODAY(), AND over a range, SUMPRODUCT,
                  3-D references into Other, names (Aaa unused, Total, Ratio), a data table in B8:B10,
                  and an unreferenced sheet Spare
  kept-gnumeric   the same without the data table, with a name RangeOp the library does not decode
  tokens-biff8    forms Excel writes: tMemArea with its areas after the tokens, tMemErr, tMemNoMem,
                  DATEDIF and USDOLLAR (outside the function table), a shared formula whose first
                  cell now holds a value, and a data table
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


def fods_cell(content):
    """A number, a formula (a text starting with "of:=") or None for an empty cell."""
    if content is None:
        return "<table:table-cell/>"
    if isinstance(content, str):
        return "<table:table-cell table:formula=%s/>" % quoteattr(content)
    return '<table:table-cell office:value-type="float" office:value="%s"/>' % content


def fods_rows(rows):
    return "".join("<table:table-row>%s</table:table-row>" % "".join(fods_cell(c) for c in row) for row in rows)


def fods_table(name, rows, attributes="", before=""):
    """A sheet of rows (lists of cells); attributes of the table element and elements before the rows."""
    return "<table:table table:name=%s%s>%s%s</table:table>" % (quoteattr(name), attributes, before,
                                                                 fods_rows(rows))


def fods(tables, names=""):
    """A flat OpenDocument spreadsheet of its tables and named expressions."""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" '
            'office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body><office:spreadsheet>'
            '%s%s</office:spreadsheet></office:body></office:document>\n'
            % (tables, "<table:named-expressions>%s</table:named-expressions>" % names if names else ""))


def deleted_fods():
    sheet1 = fods_table("Sheet1", [
        [5, "of:=[$#REF!.B5]+[.A1]", "of:=SUM([$#REF!.A1:.B3])", "of:=[$Sheet3.A1]*2"],
        ["of:=IF([.A1]=5;VLOOKUP(2;[$Sheet3.A1:.B2];2;0);VLOOKUP(2;[$#REF!.A:.B];2;0))", "of:=DelExpr*2",
         "of:=SUM(DelName)"]])
    sheet3 = fods_table("Sheet3", [[7, 1], [2, 3]])
    names = ('<table:named-range table:name="DelName" table:base-cell-address="$Sheet1.$A$1" '
             'table:cell-range-address="$#REF!.$A$1:.$B$2"/>'
             '<table:named-expression table:name="DelExpr" table:base-cell-address="$Sheet1.$A$1" '
             'table:expression="of:=[$#REF!.$C$3]+[$Sheet3.$A$1]"/>'
             '<table:named-range table:name="Good" table:base-cell-address="$Sheet1.$A$1" '
             'table:cell-range-address="$Sheet3.$A$1:.$B$2"/>')
    return fods(sheet1 + sheet3, names)


def print_fods():
    sheet1 = fods_table("Sheet1", [[5, "of:=[$#REF!.B5]+[.A1]"]], ' table:print-ranges="Sheet1.A1:Sheet1.X160"',
                        "<table:table-header-rows>%s</table:table-header-rows>" % fods_rows([[1]]))
    sheet3 = fods_table("Sheet3", [[7, "of:=[.A1]+1"]], ' table:print-ranges="Sheet3.B2:Sheet3.C4"',
                        "<table:table-header-columns><table:table-column/></table:table-header-columns>"
                        "<table:table-column/>")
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


def biff8_book(sheet_records, names=b""):
    """A bare BIFF8 workbook stream of one sheet "Data" with the given records after its BOF; names:
    NAME records of the globals."""
    sheet = record(0x0809, struct.pack("<HHHHII", 0x0600, 0x0010, 0, 0, 0, 0)) + sheet_records + record(0x000A)

    def globals_part(sheet_offset):
        g = record(0x0809, struct.pack("<HHHHII", 0x0600, 0x0005, 0, 0, 0, 0))
        g += record(0x0042, struct.pack("<H", 1200))
        for _ in range(5):
            g += record(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) + b"\x05\x00Arial")
        for i in range(16):
            g += record(0x00E0, struct.pack("<HHHBBBBIIH", 0, 0, 0xFFF5 if i < 15 else 0x0001,
                                            0x20, 0, 0, 0, 0, 0, 0x20C0))
        g += names
        g += record(0x0085, struct.pack("<IBBBB", sheet_offset, 0, 0, 4, 0) + b"Data")
        g += record(0x000A)
        return g

    return globals_part(len(globals_part(0))) + sheet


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

    sheet = record(0x0200, struct.pack("<IIHHH", 0, 4, 0, 1, 0))
    for row in range(3):
        sheet += call_square(row, row + 2)
    sheet += record(0x0203, struct.pack("<HHHd", 3, 0, 15, 7.0))
    return biff8_book(sheet, macro_name(0x000E, "Square")  # function, VBA, procedure
                      + macro_name(0x000C, "COB_To_Clipboard"))  # command: VBA, procedure


def tokens_fods():
    rows = [[2, 'of:=[.A1]&"a"', "of:=[.A1]*10"], [], [None, "of:=[.B1]", "of:=[.C1]"]]
    # the data table B4:C6 over the inputs in A4:A6 for A1; B4 gives the text 103a
    for r, value in ((4, 103), (5, 9), (6, 5)):
        rows.append([value] + ["of:=MULTIPLE.OPERATIONS([.%s$3];[.$A$1];[.$A%d])" % (c, r) for c in "BC"])
    rows.append([])
    for r in (8, 9, 10):
        rows.append([r - 7, 'of:=IF([.A%d]>2;"big";"small")' % r, 'of:=CHOOSE([.A%d];"a";"b";"c")' % r,
                     'of:=[.B%d]&"x"' % r, "of:=MAX([.A%d];1;2)" % r])
    rows.append([])
    rows.append(["of:=IF([.A1];;1)", "of:=INDEX([.A8:.B9];;2)", "of:=SUM([.A8:.B9]![.B8:.C10])",
                 "of:=SUM([.A8]~[.B9])"])
    return fods(fods_table("Data", rows))


def tokens_gnumeric():
    return gnumeric([("Data", cells(
        (0, 0, "1", NUMBER), (1, 0, "2", NUMBER), (2, 0, "3", NUMBER),
        (0, 1, "=IF(A1,,1)", None), (0, 2, "=INDEX(A1:B2,,2)", None),
        (0, 3, '=IF(A1>1,"big","small")', None), (1, 3, '=IF(A2>1,"big","small")', None),
        (2, 3, '=IF(A3>1,"big","small")', None),
        (0, 4, "=SUM((A1,A2))", None), (1, 4, "=SUM(A1:B2 B1:C3)", None)))])


def kept_fods():
    rows = []
    for r, (a, b) in enumerate(((1, 4), (2, 3), (3, 2), (4, 1), (5, 0)), 1):
        rows.append([a, b, 'of:=IF([.A%d]>2;"big";"small")' % r, 'of:=CHOOSE([.A%d];"a";"b";"c";"d";"e")' % r])
    rows[0] += ["of:=TODAY()", "of:=AND([.B1:.B3])"]
    rows[1] += ["of:=SUMPRODUCT([.A1:.A5];[.B1:.B5])", "of:=[$Other.A1]*2"]
    rows[2] += ["of:=SUM(Total)", "of:=Ratio*[.A3]"]
    rows[3] += ["of:=[$Other.$B$1]+[.A4]"]
    # the data table B8:B10 over the inputs in A8:A10 for A1, its formula in B7
    rows += [[], [None, "of:=[.A1]*10"]]
    rows += [[value, "of:=MULTIPLE.OPERATIONS([.B$7];[.$A$1];[.$A%d])" % r] for r, value in ((8, 6), (9, 7), (10, 8))]
    names = ('<table:named-range table:name="Aaa" table:base-cell-address="$Data.$A$1" '
             'table:cell-range-address="$Data.$A$1"/>'
             '<table:named-range table:name="Total" table:base-cell-address="$Data.$A$1" '
             'table:cell-range-address="$Data.$A$1:.$A$5"/>'
             '<table:named-expression table:name="Ratio" table:base-cell-address="$Data.$A$1" '
             'table:expression="of:=[$Other.$B$1]/2"/>')
    return fods(fods_table("Data", rows) + fods_table("Other", [[7, 4]]) + fods_table("Spare", [[1]]), names)


def kept_gnumeric():
    items = []
    for r, (a, b) in enumerate(((1, 4), (2, 3), (3, 2), (4, 1), (5, 0))):
        items += [(r, 0, str(a), NUMBER), (r, 1, str(b), NUMBER),
                  (r, 2, '=IF(A%d>2,"big","small")' % (r + 1), None),
                  (r, 3, '=CHOOSE(A%d,"a","b","c","d","e")' % (r + 1), None)]
    items += [(0, 4, "=TODAY()", None), (0, 5, "=AND(B1:B3)", None),
              (1, 4, "=SUMPRODUCT(A1:A5,B1:B5)", None), (1, 5, "=Other!A1*2", None),
              (2, 4, "=SUM(Total)", None), (2, 5, "=Ratio*A3", None),
              (3, 4, "=Other!$B$1+A4", None), (3, 5, "=SUM(RangeOp)", None)]
    # RangeOp: a range whose end is a function's result, which the library does not decode
    names = (name("Aaa", "Data!$A$1") + name("Total", "Data!$A$1:$A$5") + name("Ratio", "Other!$B$1/2")
             + name("RangeOp", "Data!$A$1:INDEX(Data!$A$1:$B$5,2,2)"))
    return gnumeric([("Data", cells(*items)), ("Other", cells((0, 0, "7", NUMBER), (0, 1, "4", NUMBER))),
                     ("Spare", cells((0, 0, "1", NUMBER)))], names)


def tokens_biff8():
    def number(row, col, value):
        return record(0x0203, struct.pack("<HHHd", row, col, 15, value))

    def formula(row, col, result, tokens, trailing=b""):
        """result: a number, or a text (its STRING record follows)"""
        cached = (struct.pack("<d", result) if not isinstance(result, str)
                  else struct.pack("<BBBBBBH", 0, 0, 0, 0, 0, 0, 0xFFFF))
        return record(0x0006, struct.pack("<HHH", row, col, 15) + cached + struct.pack("<HIH", 0, 0, len(tokens))
                      + tokens + trailing)

    def string(text):
        return record(0x0207, struct.pack("<HB", len(text), 0) + text.encode("latin-1"))

    def ref(row, col, cls=0x24):
        return struct.pack("<BHH", cls, row, 0xC000 | col)

    def area(r1, r2, c1, c2, cls=0x25):
        return struct.pack("<BHHHH", cls, r1, r2, 0xC000 | c1, 0xC000 | c2)

    sum_attr = b"\x19\x10\x00\x00"
    out = b""
    for r in range(3):  # A1:C3 1..9
        for c in range(3):
            out += number(r, c, 3 * r + c + 1)
    # D1 SUM((A1:B2 B1:C3)) behind tMemArea, its one area B1:B2 after the tokens, then the values
    # of {1,2}: SUM((A1:B2 B1:C3),{1,2})
    inner = area(0, 1, 0, 1) + area(0, 2, 1, 2) + b"\x0F"
    tokens = (struct.pack("<BIH", 0x26, 0, len(inner)) + inner + b"\x15" + b"\x60" + bytes(7)
              + b"\x42\x02\x04\x00")
    trailing = struct.pack("<HHHHH", 1, 0, 1, 1, 1) + struct.pack("<BH", 1, 0) + struct.pack("<Bd", 1, 1) \
        + struct.pack("<Bd", 1, 2)
    out += formula(0, 3, 10.0, tokens, trailing)
    # E1 SUM((A1,B2)) behind tMemNoMem, F1 SUM((A1 B2)) behind tMemErr (#NULL!)
    inner = ref(0, 0) + ref(1, 1) + b"\x10"
    out += formula(0, 4, 6.0, struct.pack("<BIH", 0x28, 0, len(inner)) + inner + b"\x15" + sum_attr)
    inner = ref(0, 0) + ref(1, 1) + b"\x0F"
    out += record(0x0006, struct.pack("<HHHBBBBBBHHIH", 0, 5, 15, 2, 0, 0, 0, 0, 0, 0xFFFF, 0, 0,
                                      7 + len(inner) + 5) + struct.pack("<BIH", 0x27, 0, len(inner)) + inner
                  + b"\x15" + sum_attr)
    # G1 DATEDIF(A1,B1,"d") (tFunc 351), H1 USDOLLAR(A1) (tFuncVar 204)
    out += formula(0, 6, 1.0, ref(0, 0, 0x44) + ref(0, 1, 0x44) + b"\x17\x01\x00d" + b"\x41\x5F\x01")
    out += formula(0, 7, 4.0, ref(0, 0, 0x44) + b"\x42\x01\xCC\x00")
    # B5:B7 one shared formula IF(A5>1,"big","small") whose first cell B5 now holds a value; D5:D6
    # a data table over the inputs C5:C6 for A1, with text results
    if_chain = (b"\x4C\x00\x00\xFF\xC0" + b"\x1E\x01\x00" + b"\x0D" + b"\x19\x02\x0A\x00"
                + b"\x17\x03\x00big" + b"\x19\x08\x0F\x00" + b"\x17\x05\x00small" + b"\x19\x08\x03\x00"
                + b"\x42\x03\x01\x00")
    texp = struct.pack("<BHH", 0x01, 4, 1)
    tbl = struct.pack("<BHH", 0x02, 4, 3)
    out += number(4, 0, 1) + number(4, 1, 2.0) + number(4, 2, 103)
    out += formula(4, 3, "103a", tbl)
    out += record(0x0236, struct.pack("<HHBBHHHHH", 4, 5, 3, 3, 0x0003, 0, 0, 0, 0))
    out += string("103a")
    out += number(5, 0, 2) + formula(5, 1, "big", texp)
    out += record(0x04BC, struct.pack("<HHBBBBH", 4, 6, 1, 1, 0, 2, len(if_chain)) + if_chain)
    out += string("big")
    out += number(5, 2, 9) + formula(5, 3, "9a", tbl) + string("9a")
    out += number(6, 0, 3) + formula(6, 1, "big", texp) + string("big")
    return biff8_book(out)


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
              "deleted-fods": deleted_fods, "print-fods": print_fods, "print-gnumeric": print_gnumeric,
              "tokens-fods": tokens_fods, "tokens-gnumeric": tokens_gnumeric, "tokens-biff8": tokens_biff8,
              "kept-fods": kept_fods, "kept-gnumeric": kept_gnumeric}
    book = makers[sys.argv[1]]()
    with open(sys.argv[2], "wb") as f:
        f.write(book if isinstance(book, bytes) else book.encode("utf-8"))


if __name__ == "__main__":
    main()
