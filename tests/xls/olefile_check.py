#!/usr/bin/python3
"""Lists every stream of a compound file as olefile reads it in strict mode:
path (storage names joined by "/"), size and CRC-32 in hex, tab-separated, one line each,
in the same form as "xlsbench cfb". Exits 1 with the defect on standard error when
olefile refuses the file."""

import sys
import zlib

import olefile


def printable(name):
    out = []
    for c in name:
        if c == "\\":
            out.append("\\\\")
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out.append("\\x%02X" % ord(c))
        else:
            out.append(c)
    return "".join(out)


def main():
    if len(sys.argv) != 2:
        print("usage: olefile_check.py FILE", file=sys.stderr)
        return 2
    try:
        ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_POTENTIAL)
        lines = []
        for path in ole.listdir(streams=True, storages=False):
            data = ole.openstream(path).read()
            if len(data) != ole.get_size(path):
                raise ValueError("short stream %r" % path)
            lines.append("%s\t%d\t%08x" % ("/".join(printable(p) for p in path), len(data),
                                           zlib.crc32(data) & 0xFFFFFFFF))
        ole.close()
    except Exception as e:  # every refusal is a failed check
        print("olefile: %s: %s" % (type(e).__name__, e), file=sys.stderr)
        return 1
    sys.stdout.buffer.write(("".join(l + "\n" for l in lines)).encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
