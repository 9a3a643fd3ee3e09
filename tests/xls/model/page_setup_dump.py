#!/usr/bin/python3
"""Prints what xlrd reads of a workbook's print and view settings, one line each: per sheet
"sheet NAME", "pane V H TOP LEFT ACTIVE frozen|split", "hbreak ROW" and "vbreak COLUMN" per
manual page break; then per built-in name "name NAME SHEET R1 R2 C1 C2" for each area it
covers (0-based, ends excluded). On a read error prints "xlrd: ERROR" and exits 1."""

import sys

import xlrd


def main():
    try:
        book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    except Exception as e:
        print("xlrd: %s: %s" % (type(e).__name__, e))
        return 1
    for sheet in book.sheets():
        print("sheet %s" % sheet.name)
        if sheet.has_pane_record:
            print("pane %d %d %d %d %d %s" % (sheet.vert_split_pos, sheet.horz_split_pos,
                                              sheet.horz_split_first_visible, sheet.vert_split_first_visible,
                                              sheet.split_active_pane,
                                              "frozen" if sheet.panes_are_frozen else "split"))
        for row, _, _ in sheet.horizontal_page_breaks:
            print("hbreak %d" % row)
        for column, _, _ in sheet.vertical_page_breaks:
            print("vbreak %d" % column)
    for name in book.name_obj_list:
        if not name.builtin:
            continue
        refs = name.result.value if name.result is not None else []
        for ref in refs:
            print("name %s %s %d %d %d %d" % (name.name, book.sheet_by_index(ref.shtxlo).name,
                                              ref.rowxlo, ref.rowxhi, ref.colxlo, ref.colxhi))
    return 0


if __name__ == "__main__":
    sys.exit(main())
