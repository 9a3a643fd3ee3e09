#!/usr/bin/env bash
# Writes the same cells (1,000,000 by default: 4 sheets x 25,000 rows x 10 columns) with our
# xlsbench, with python3-xlwt and with Apache POI's HSSF, ROUNDS times each (3 by default), and
# prints the medians of time and peak memory side by side, with the file size and the load average.
# Needs python3-xlwt and libapache-poi-java (+ a JDK) installed for the two peers; a missing peer is
# skipped. Environment: XLSBENCH (the xlsbench binary), SHEETS, ROWS, COLS, TEXT_EVERY, BIFF (5|8),
# ROUNDS.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib.sh"
sheets="${SHEETS:-4}" rows="${ROWS:-25000}" cols="${COLS:-10}" every="${TEXT_EVERY:-0}" biff="${BIFF:-8}"

echo "cells: $sheets sheet(s) x $rows rows x $cols columns, text every $every, BIFF$biff, median of $rounds"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

rounds_of bytes 12 xlsbench "$xlsbench" write --biff "$biff" --sheets "$sheets" --rows "$rows" --cols "$cols" \
    --text-every "$every" "$work/ours.xls"

if /usr/bin/python3 -c 'import xlwt' 2>/dev/null; then
    cat >"$work/xlwt_write.py" <<'PY'
import os, sys, time
import xlwt
sheets, rows, cols, every = (int(a) for a in sys.argv[1:5])
out = sys.argv[5]
start = time.perf_counter()
book = xlwt.Workbook()
for s in range(sheets):
    sheet = book.add_sheet("Sheet%d" % (s + 1))
    for r in range(rows):
        for c in range(cols):
            i = r * cols + c
            if every > 0 and i % every == every - 1:
                sheet.write(r, c, "s%dr%dc%d" % (s, r, c))
            else:
                k = (r + c) % 3
                sheet.write(r, c, i if k == 0 else (i + 0.5 if k == 1 else i / 7.0))
book.save(out)
ms = (time.perf_counter() - start) * 1000
print('{"ms": %.1f, "cells": %d, "bytes": %d}' % (ms, sheets * rows * cols, os.path.getsize(out)))
PY
    rounds_of bytes 12 xlwt /usr/bin/python3 "$work/xlwt_write.py" "$sheets" "$rows" "$cols" "$every" \
        "$work/xlwt.xls"
else
    echo "xlwt       skipped (python3-xlwt not installed)"
fi

if [ -f /usr/share/java/poi.jar ] && command -v javac >/dev/null; then
    cp=/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar:/usr/share/java/commons-codec.jar
    javac -d "$work" -cp "$cp" "$here/PoiWrite.java"
    rounds_of bytes 12 poi-hssf java -cp "$work:$cp" PoiWrite "$sheets" "$rows" "$cols" "$every" "$work/poi.xls"
else
    echo "poi-hssf   skipped (libapache-poi-java or a JDK not installed)"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
