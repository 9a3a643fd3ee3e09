#!/usr/bin/python3
"""Compares a workbook saved again with the original it was read from, as xlrd sees both
(formatting_info=True): the date system, sheet names and visibility, every cell's type and value
(numbers bit for bit), the merged areas, the notes, the defined names (scope, hidden flag and the
value xlrd evaluates), and, from the records of the workbook stream that xlrd's compound-file
reader gives, the protection records (workbook and sheet PROTECT and PASSWORD, the sheet
permissions of FEATHEADR), WSBOOL's summary sides, CODENAME and which cells hold formulas.
Usage: resave_check.py ORIGINAL SAVED [--only KIND,...] [--skip KIND,...] [--skip-sheet NAME];
KIND is one of date, sheets, cells, merged, notes, names, protection, outline, codename, formulas;
the cells and formulas of a skipped sheet are not compared. Prints one line
per difference and "same" when there is none; exits 1 on a difference."""

import struct
import sys

import xlrd
from xlrd import compdoc

KINDS = ["date", "sheets", "cells", "merged", "notes", "names", "protection", "outline", "codename",
         "formulas"]


def stream_of(path):
    with open(path, "rb") as f:
        data = f.read()
    # a bare workbook stream, as xlrd reads it too
    if data[:8] != compdoc.SIGNATURE:
        return data
    doc = compdoc.CompDoc(data, logfile=open("/dev/null", "w"))
    for name in ("Workbook", "Book"):
        try:
            stream = doc.get_named_stream(name)
        except Exception:
            stream = None
        if stream:
            return stream
    raise RuntimeError("no workbook stream")


def records(path):
    """What the records say: per substream (globals 'g', sheets 0, 1, ...) a dict."""
    data = stream_of(path)
    out = {"g": {}}
    at, depth, sheet, current = 0, [], -1, None
    while at + 4 <= len(data):
        rid, size = struct.unpack_from("<HH", data, at)
        body = data[at + 4:at + 4 + size]
        at += 4 + size
        if rid == 0 and size == 0 and not depth:
            break
        if rid == 0x0809:
            kind = struct.unpack_from("<H", body, 2)[0] if len(body) >= 4 else 0
            depth.append(kind)
            if kind == 0x0005:
                current = out["g"]
            elif len(depth) == 1 and kind in (0x0010, 0x0020):
                sheet += 1
                current = out.setdefault(sheet, {})
            else:
                current = None
            continue
        if rid == 0x000A:
            if depth:
                depth.pop()
            current = out["g"] if not depth else current
            continue
        if current is None or len(depth) != 1:
            continue
        word = struct.unpack_from("<H", body, 0)[0] if len(body) >= 2 else None
        if rid == 0x0012:
            current["protect"] = word
        elif rid == 0x0013:
            current["password"] = word
        elif rid == 0x0867 and len(body) > 22 and struct.unpack_from("<H", body, 12)[0] == 2:
            current["permissions"] = struct.unpack_from("<H", body, 19)[0]
        elif rid == 0x0081:
            current["summary"] = word & 0xC0
        elif rid == 0x01BA and len(body) >= 3:
            count, option = word, body[2]
            current["codename"] = (body[3:3 + 2 * count].decode("utf-16-le") if option & 1
                                   else body[3:3 + count].decode("latin-1"))
        elif rid in (0x0006, 0x0406):
            row, col = struct.unpack_from("<HH", body, 0)
            current.setdefault("formulas", []).append(xlrd.cellname(row, col))
    return out


def cells(sheet):
    found = {}
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            value = cell.value
            if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                value = struct.pack("<d", value).hex()
            found[xlrd.cellname(r, c)] = (cell.ctype, value)
    return found


def names(book):
    """(name, scope) -> [(hidden, value)], sorted: a file may hold a built-in name twice."""
    found = {}
    for n in book.name_obj_list:
        scope = book.sheet_names()[n.scope] if 0 <= n.scope < book.nsheets else n.scope
        value = None
        if n.result is not None:
            value = n.result.text if n.result.text is not None else repr(n.result.value)
        found.setdefault((n.name, scope), []).append((bool(n.hidden), value))
    return {key: sorted(values, key=repr) for key, values in found.items()}


def main():
    args = sys.argv[1:]
    kinds = set(KINDS)
    if "--only" in args:
        i = args.index("--only")
        kinds = set(args[i + 1].split(","))
        del args[i:i + 2]
    if "--skip" in args:
        i = args.index("--skip")
        kinds -= set(args[i + 1].split(","))
        del args[i:i + 2]
    skipped = None
    if "--skip-sheet" in args:
        i = args.index("--skip-sheet")
        skipped = args[i + 1]
        del args[i:i + 2]
    original, saved = args
    diffs = []
    try:
        a = xlrd.open_workbook(original, formatting_info=True)
    except Exception as e:
        print("xlrd cannot open the original: %s" % e)
        return 1
    try:
        b = xlrd.open_workbook(saved, formatting_info=True)
    except Exception as e:
        print("xlrd cannot open the file saved again: %s: %s" % (type(e).__name__, e))
        return 1

    def same(kind, what, x, y):
        if kind in kinds and x != y:
            diffs.append("%s: %s %r, saved again %r" % (kind, what, x, y))

    same("date", "date mode", a.datemode, b.datemode)
    same("sheets", "sheets", [(s.name, s.visibility) for s in a.sheets()],
         [(s.name, s.visibility) for s in b.sheets()])
    for x, y in zip(a.sheets(), b.sheets()):
        ca, cb = ({}, {}) if x.name == skipped else (cells(x), cells(y))
        for key in sorted(set(ca) | set(cb)):
            same("cells", "%s!%s" % (x.name, key), ca.get(key), cb.get(key))
        same("merged", "%s merged" % x.name, sorted(x.merged_cells), sorted(y.merged_cells))
        same("notes", "%s notes" % x.name, {xlrd.cellname(*k): n.text for k, n in x.cell_note_map.items()},
             {xlrd.cellname(*k): n.text for k, n in y.cell_note_map.items()})
    na, nb = names(a), names(b)
    for key in sorted(set(na) | set(nb), key=repr):
        same("names", "name %r" % (key,), na.get(key), nb.get(key))
    ra, rb = records(original), records(saved)
    for part in sorted(set(ra) | set(rb), key=str):
        x, y = ra.get(part, {}), rb.get(part, {})
        where = "globals" if part == "g" else "sheet %d" % (part + 1)
        if part != "g" and part < a.nsheets and a.sheet_by_index(part).name == skipped:
            x, y = dict(x, formulas=None), dict(y, formulas=None)
        for field, kind in (("protect", "protection"), ("password", "protection"),
                            ("permissions", "protection"), ("summary", "outline"),
                            ("codename", "codename"), ("formulas", "formulas")):
            fx, fy = x.get(field), y.get(field)
            if field == "permissions":
                # without FEATHEADR a protected sheet has the default permissions
                fx, fy = (0x4400 if v is None else v for v in (fx, fy))
            # an unprotected part may say so with PROTECT 0 or say nothing
            if field in ("protect", "password") and not fx and not fy:
                continue
            if field == "summary" and fx is None:
                continue
            # the permissions of a sheet that is not protected say nothing
            if field == "permissions" and (not x.get("protect") or b.biff_version < 80):
                continue
            same(kind, "%s %s" % (where, field), fx, fy)
    for d in diffs[:60]:
        print(d)
    print("same" if not diffs else "%d differences" % len(diffs))
    return 1 if diffs else 0


if __name__ == "__main__":
    sys.exit(main())
