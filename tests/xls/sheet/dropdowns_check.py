#!/usr/bin/python3
"""Lists the autofilter drop-down arrows of each worksheet of a BIFF8 file: the combo-box OBJ
records (ftCmo object type 20) with the autofilter bit (0x0100) of their options, each with the
cell of the client anchor in the MSODRAWING before it, as "sheet row column" lines. xlrd opens the
file first and names the sheets; olefile gives the Workbook stream."""

import struct
import sys

import olefile
import xlrd


def main():
    book = xlrd.open_workbook(sys.argv[1])
    names = book.sheet_names()
    ole = olefile.OleFileIO(sys.argv[1])
    data = ole.openstream("Workbook").read()
    at = 0
    sheet = -1
    previous = b""
    while at + 4 <= len(data):
        rid, size = struct.unpack_from("<HH", data, at)
        body = data[at + 4:at + 4 + size]
        at += 4 + size
        if rid == 0x0809 and len(body) >= 4 and struct.unpack_from("<H", body, 2)[0] == 0x0010:
            sheet += 1
        if rid == 0x005D and len(body) >= 10:
            ft, cb, ot, oid, options = struct.unpack_from("<HHHHH", body, 0)
            if ft == 0x15 and ot == 20 and options & 0x0100 and len(previous) >= 26:
                anchor = previous[-26:-8]
                col1 = struct.unpack_from("<H", anchor, 2)[0]
                row1 = struct.unpack_from("<H", anchor, 6)[0]
                print("%s %d %d" % (names[sheet], row1, col1))
        if rid == 0x00EC:
            previous = body
        elif rid != 0x003C:
            previous = b""
    return 0


if __name__ == "__main__":
    sys.exit(main())
