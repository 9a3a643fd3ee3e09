#!/usr/bin/python3
"""Reads a workbook with xlrd (formatting_info=True) and compares it with the expected content
given as JSON: {"biff": 80, "sheets": [{"name": ..., "cells": [[row, col, ctype, value], ...],
"colwidths": {"col": width}, "rowheights": {"row": height}}]}.
Cells not listed must be empty. Prints every difference and exits 1 when there is one."""

import json
import sys

import xlrd


def main():
    if len(sys.argv) != 3:
        print("usage: xlrd_check.py FILE EXPECTED.json", file=sys.stderr)
        return 2
    with open(sys.argv[2], encoding="utf-8") as f:
        expected = json.load(f)
    try:
        book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    except Exception as e:
        print("xlrd: %s: %s" % (type(e).__name__, e))
        return 1
    problems = []
    if book.biff_version != expected["biff"]:
        problems.append("biff version %d" % book.biff_version)
    if book.nsheets != len(expected["sheets"]):
        problems.append("%d sheets" % book.nsheets)
    for index, want in enumerate(expected["sheets"]):
        if index >= book.nsheets:
            break
        sheet = book.sheet_by_index(index)
        where = sheet.name
        if sheet.name != want["name"]:
            problems.append("sheet %d named %r" % (index, sheet.name))
        cells = {(r, c): (t, v) for r, c, t, v in want["cells"]}
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                got = (cell.ctype, cell.value if cell.ctype != xlrd.XL_CELL_BLANK else "")
                if (r, c) not in cells:
                    problems.append("%s!%s: unexpected %r" % (where, xlrd.cellname(r, c), got))
                    continue
                t, v = cells.pop((r, c))
                if got != (t, v):
                    problems.append("%s!%s: %r, expected %r" % (where, xlrd.cellname(r, c), got, (t, v)))
        for (r, c), tv in sorted(cells.items()):
            problems.append("%s!%s: missing %r" % (where, xlrd.cellname(r, c), tv))
        for col, width in want["colwidths"].items():
            info = sheet.colinfo_map.get(int(col))
            if info is None or info.width != width:
                problems.append("%s column %s width %r, expected %d" % (where, col, info and info.width, width))
        for row, height in want["rowheights"].items():
            info = sheet.rowinfo_map.get(int(row))
            if info is None or info.height != height:
                problems.append("%s row %s height %r, expected %d" % (where, row, info and info.height, height))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
