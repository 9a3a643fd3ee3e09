# Writes a BIFF8 workbook made of defined names and the cached cells of another workbook, as
# workbooks that link many names to another file hold them: NAMES names, each a 3-D reference into
# the other workbook, and CRNS rows of its cells (COLS values each, numbers and texts) in CRN
# records, on one sheet with two cells. The compound file is written here as well, so the book
# comes from no spreadsheet program.
# Usage: python3 names_crn_book.py OUT [NAMES [CRNS [COLS]]]   (defaults 5576, 18390, 6)
import struct
import sys


def record(rid, body):
    return struct.pack('<HH', rid, len(body)) + body


def text8(s):
    # a 16-bit count, the option byte (8-bit characters) and the characters
    return struct.pack('<HB', len(s), 0) + s.encode('latin-1')


def globals_records(names, crns, cols):
    out = [record(0x0809, struct.pack('<HHHHII', 0x0600, 0x0005, 0x0DBB, 0x07CC, 0x41, 0x06))]
    out.append(record(0x0042, struct.pack('<H', 1200)))
    out.append(record(0x003D, struct.pack('<hhhhHHHHH', 0, 0, 0x3000, 0x2000, 0x38, 0, 0, 1, 600)))
    for _ in range(5):
        out.append(record(0x0031, struct.pack('<HHHHHBBBB', 200, 0, 0x7FFF, 400, 0, 0, 2, 0, 0) +
                          struct.pack('<BB', 5, 0) + b'Arial'))
    for i in range(16):
        style = 0xFFF5 if i < 15 else 0x0001
        out.append(record(0x00E0, struct.pack('<HHHBBBBIIH', 0, 0, style, 0x20, 0, 0, 0, 0, 0, 0x20C0)))
    out.append(record(0x0293, struct.pack('<HBB', 0x8000, 0, 0xFF)))
    sheet_at = len(out)
    out.append(None)  # BOUNDSHEET, once the sheet's position is known
    # the workbook's own sheets, then the other workbook with one sheet and its cached cells
    out.append(record(0x01AE, struct.pack('<HH', 1, 0x0401)))
    # its rows in sheets of 2,000 rows, as a book of price lists
    per_sheet = 2000
    sheets = max(1, (crns + per_sheet - 1) // per_sheet)
    book = struct.pack('<H', sheets) + text8('\x01prices.xls')
    for s in range(sheets):
        book += text8('Data%d' % (s + 1))
    out.append(record(0x01AE, book))
    for s in range(sheets):
        rows = min(per_sheet, crns - s * per_sheet)
        out.append(record(0x0059, struct.pack('<HH', rows, s)))
        for r in range(rows):
            body = struct.pack('<BBH', cols - 1, 0, r)
            for c in range(cols):
                if c % 4 == 3:
                    body += struct.pack('<B', 0x02) + text8('Item %d-%d' % (r, c))
                else:
                    body += struct.pack('<Bd', 0x01, r * 10.25 + c)
            out.append(record(0x005A, body))
    # entry 0 the book's own sheet, then one for each sheet of the other book
    refs = struct.pack('<HHH', 0, 0, 0) + b''.join(struct.pack('<HHH', 1, s, s) for s in range(sheets))
    out.append(record(0x0017, struct.pack('<H', 1 + sheets) + refs))
    for i in range(names):
        name = 'Price_%05d' % i
        s = i % sheets
        rows = min(per_sheet, crns - s * per_sheet)
        tokens = struct.pack('<BHHH', 0x3A, 1 + s, (i // sheets) % rows, i % cols)
        body = struct.pack('<HBBHHHBBBB', 0, 0, len(name), len(tokens), 0, 0, 0, 0, 0, 0)
        body += b'\x00' + name.encode('latin-1') + tokens
        out.append(record(0x0018, body))
    out.append(record(0x000A, b''))
    return out, sheet_at


def sheet_records():
    out = [record(0x0809, struct.pack('<HHHHII', 0x0600, 0x0010, 0x0DBB, 0x07CC, 0x41, 0x06))]
    out.append(record(0x0200, struct.pack('<IIHHH', 0, 1, 0, 2, 0)))
    out.append(record(0x0203, struct.pack('<HHHd', 0, 0, 15, 1.5)))
    # B1 = the first name
    tokens = struct.pack('<BHH', 0x23, 1, 0)
    out.append(record(0x0006, struct.pack('<HHHdHI', 0, 1, 15, 0.0, 0, 0) +
                      struct.pack('<H', len(tokens)) + tokens))
    out.append(record(0x023E, struct.pack('<HHHHHHHI', 0x06B6, 0, 0, 0x40, 0, 0, 0, 0)))
    out.append(record(0x000A, b''))
    return b''.join(out)


def workbook_stream(names, crns, cols):
    glob, sheet_at = globals_records(names, crns, cols)
    name = 'Sheet1'
    bound_len = 4 + 6 + 2 + len(name)
    start = sum(len(r) for r in glob if r is not None) + bound_len
    glob[sheet_at] = record(0x0085, struct.pack('<IBBBB', start, 0, 0, len(name), 0) + name.encode('latin-1'))
    return b''.join(glob) + sheet_records()


def compound_file(stream):
    # Version 3: 512-byte sectors; the stream, then the directory sector, then the FAT sectors.
    end, free, fat_mark = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD
    stream = stream + b'\x00' * max(0, 4096 - len(stream))
    size = len(stream)
    data = (size + 511) // 512
    fats = 1
    while (data + 1 + fats) > fats * 128:
        fats += 1
    if fats > 109:
        raise SystemExit('workbook too large for this writer')
    fat = [i + 1 for i in range(data - 1)] + [end] + [end] + [fat_mark] * fats
    fat += [free] * (fats * 128 - len(fat))
    dir_at = data

    def entry(name, kind, child, start, length):
        raw = name.encode('utf-16-le')
        return (raw + b'\x00' * (64 - len(raw)) + struct.pack('<HBB', len(raw) + 2, kind, 1) +
                struct.pack('<III', free, free, child) + b'\x00' * 16 + b'\x00' * 4 + b'\x00' * 16 +
                struct.pack('<III', start, length, 0))

    directory = entry('Root Entry', 5, 1, end, 0) + entry('Workbook', 2, free, 0, size)
    empty = b'\x00' * 64 + struct.pack('<HBB', 0, 0, 0) + struct.pack('<III', free, free, free) + b'\x00' * 48
    directory += empty * 2
    header = (b'\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1' + b'\x00' * 16 +
              struct.pack('<HHHHH', 0x3E, 3, 0xFFFE, 9, 6) + b'\x00' * 6 +
              struct.pack('<IIIIIIIII', 0, fats, dir_at, 0, 4096, end, 0, end, 0))
    difat = [data + 1 + i for i in range(fats)] + [free] * (109 - fats)
    header += struct.pack('<109I', *difat)
    body = stream + b'\x00' * (data * 512 - size) + directory + struct.pack('<%dI' % len(fat), *fat)
    return header + body


def main():
    out = sys.argv[1]
    names = int(sys.argv[2]) if len(sys.argv) > 2 else 5576
    crns = int(sys.argv[3]) if len(sys.argv) > 3 else 18390
    cols = int(sys.argv[4]) if len(sys.argv) > 4 else 6
    with open(out, 'wb') as f:
        f.write(compound_file(workbook_stream(names, crns, cols)))


if __name__ == '__main__':
    main()
