#!/usr/bin/python3
"""Reads what a browser made of a page, for the HTML export's tests.

  html_check.py grid DOM    one line per table cell of the page's first table:
                            row, column, rowspan, colspan, text (1-based positions that follow
                            the spans; text with "\\" "\\n" "\\t" escaped, <br> read as a new line)
  html_check.py links DOM   one line per a or frame element: tag, href or src, text
  html_check.py png FILE RRGGBB...
                            width, height, pixels that are not white, then for each colour the
                            pixels of exactly that colour
"""

import struct
import sys
import zlib
from html.parser import HTMLParser


def escape(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


class Grid(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.depth = 0  # tables entered; only the first one counts
        self.done = False
        self.row = 0
        self.taken = set()  # (row, column) covered by spans
        self.cell = None
        self.cells = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "table":
            self.depth += 1
        if self.done or self.depth != 1:
            return
        if tag == "tr":
            self.row += 1
        elif tag == "td":
            column = 1
            while (self.row, column) in self.taken:
                column += 1
            rowspan = int(a.get("rowspan", "1"))
            colspan = int(a.get("colspan", "1"))
            for r in range(self.row, self.row + rowspan):
                for c in range(column, column + colspan):
                    self.taken.add((r, c))
            self.cell = [self.row, column, rowspan, colspan, ""]
        elif tag == "br" and self.cell is not None:
            self.cell[4] += "\n"

    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None and self.depth == 1:
            self.cells.append(self.cell)
            self.cell = None
        if tag == "table":
            self.depth -= 1
            if self.depth == 0:
                self.done = True

    def handle_data(self, data):
        if self.cell is not None:
            self.cell[4] += data


class Links(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.items = []
        self.open = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "frame":
            self.items.append(["frame", a.get("src", ""), ""])
        elif tag == "a":
            self.open = ["a", a.get("href", ""), ""]

    def handle_endtag(self, tag):
        if tag == "a" and self.open is not None:
            self.items.append(self.open)
            self.open = None

    def handle_data(self, data):
        if self.open is not None:
            self.open[2] += data


def png_pixels(path):
    """Width, height and RGB rows of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG kind"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 0xFF
        rows.append(line)
        previous = line
    return width, height, channels, rows


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "png":
        width, height, channels, rows = png_pixels(path)
        wanted = [bytes.fromhex(c) for c in sys.argv[3:]]
        counts = [0] * len(wanted)
        not_white = 0
        for line in rows:
            for x in range(0, len(line), channels):
                rgb = bytes(line[x:x + 3])
                if rgb != b"\xff\xff\xff":
                    not_white += 1
                for k, w in enumerate(wanted):
                    if rgb == w:
                        counts[k] += 1
        print(width, height, not_white, *counts)
        return
    text = open(path, encoding="utf-8").read()
    if mode == "grid":
        grid = Grid()
        grid.feed(text)
        for r, c, rs, cs, t in grid.cells:
            print("%d\t%d\t%d\t%d\t%s" % (r, c, rs, cs, escape(t)))
    elif mode == "links":
        links = Links()
        links.feed(text)
        for tag, target, t in links.items:
            print("%s\t%s\t%s" % (tag, escape(target), escape(t)))


if __name__ == "__main__":
    main()
