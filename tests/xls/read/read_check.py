#!/usr/bin/python3
"""Compares what `xlsbench read` printed (JSON file) with what xlrd reads of the same workbook:
sheet names and visibility, every cell's type and value, the notes, the merged areas and the user
names whose formula xlrd evaluates (scope and formula text, sheet names unquoted). Prints one line per
difference and "same" when there is none; exits 1 on a difference."""

import json
import sys

import xlrd


def main():
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    ours = json.load(open(sys.argv[2], encoding="utf-8"))
    diffs = []
    if ours["biff"] != (8 if book.biff_version >= 80 else 5):
        diffs.append("biff %r, xlrd %r" % (ours["biff"], book.biff_version))
    if ours["date1904"] != (book.datemode == 1):
        diffs.append("date1904 %r" % ours["date1904"])
    sheets = ours["sheets"]
    if [s["name"] for s in sheets] != book.sheet_names():
        diffs.append("sheets %r, xlrd %r" % ([s["name"] for s in sheets], book.sheet_names()))
    for sheet, mine in zip(book.sheets(), sheets):
        if mine["visible"] != (sheet.visibility == 0):
            diffs.append("%s: visible %r" % (sheet.name, mine["visible"]))
        cells = mine["cells"]
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                name = xlrd.cellname(r, c)
                got = cells.get(name)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    if got and got["t"] != "blank":
                        diffs.append("%s!%s: %r, xlrd empty" % (sheet.name, name, got))
                    continue
                want = {
                    xlrd.XL_CELL_TEXT: ("text", cell.value),
                    xlrd.XL_CELL_NUMBER: ("number", cell.value),
                    xlrd.XL_CELL_DATE: ("number", cell.value),
                    xlrd.XL_CELL_BOOLEAN: ("bool", bool(cell.value)),
                    xlrd.XL_CELL_ERROR: ("error", xlrd.error_text_from_code.get(cell.value)),
                }[cell.ctype]
                if not got or (got["t"], got["v"]) != want:
                    diffs.append("%s!%s: %r, xlrd %r" % (sheet.name, name, got, want))
        notes = {xlrd.cellname(r, c): note.text for (r, c), note in sheet.cell_note_map.items()}
        if mine["notes"] != notes:
            diffs.append("%s: notes %r, xlrd %r" % (sheet.name, mine["notes"], notes))
        merged = sorted("%s:%s" % (xlrd.cellname(r1, c1), xlrd.cellname(r2 - 1, c2 - 1)) for r1, r2, c1, c2 in sheet.merged_cells)
        if sorted(mine["merged"]) != merged:
            diffs.append("%s: merged %r, xlrd %r" % (sheet.name, sorted(mine["merged"]), merged))
    names = {}
    for n in book.name_obj_list:
        if n.builtin or n.result is None or n.result.text is None:
            continue
        scope = book.sheet_names()[n.scope] if n.scope >= 0 else None
        names[(n.name, scope)] = n.result.text
    mine = {(n["name"], n["sheet"]): n["formula"].replace("'", "") for n in ours["names"]}
    for key, text in names.items():
        if mine.get(key) != text:
            diffs.append("name %r: %r, xlrd %r" % (key, mine.get(key), text))
    for d in diffs[:40]:
        print(d)
    print("same" if not diffs else "%d differences" % len(diffs))
    return 1 if diffs else 0


if __name__ == "__main__":
    sys.exit(main())
