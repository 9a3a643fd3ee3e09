#!/usr/bin/python3
"""Checks the EXTSST index of a BIFF8 workbook: every entry must point at the start of string
8k of the shared string table (its character count as xlrd reads it), inside the SST or CONTINUE
record that begins cbOffset bytes before it. Prints problems; exits 1 when there is one."""

import struct
import sys

import olefile
import xlrd


def main():
    data = olefile.OleFileIO(sys.argv[1]).openstream("Workbook").read()
    strings = xlrd.open_workbook(sys.argv[1], on_demand=True)._sharedstrings
    records = {}
    pos = 0
    ext = None
    while pos + 4 <= len(data):
        rid, length = struct.unpack_from("<HH", data, pos)
        records[pos] = rid
        if rid == 0x00FF:
            ext = data[pos + 4:pos + 4 + length]
        pos += 4 + length
    if ext is None:
        print("no EXTSST")
        return 1
    bucket = struct.unpack_from("<H", ext, 0)[0]
    entries = (len(ext) - 2) // 8
    problems = []
    if entries != (len(strings) + bucket - 1) // bucket:
        problems.append("%d entries for %d strings" % (entries, len(strings)))
    for k in range(entries):
        ib, cb, zero = struct.unpack_from("<IHH", ext, 2 + 8 * k)
        start = ib - cb
        if records.get(start) not in (0x00FC, 0x003C):
            problems.append("entry %d: no SST/CONTINUE record at %d" % (k, start))
            continue
        count = struct.unpack_from("<H", data, ib)[0]
        want = len(strings[k * bucket])
        if count != want:
            problems.append("entry %d: count %d, string %d has %d" % (k, count, k * bucket, want))
    for p in problems:
        print(p)
    print("%d entries checked" % entries)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
