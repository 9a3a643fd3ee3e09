#!/usr/bin/env bash
# Writes the same cells (1,000,000 by default: 4000 rows x 250 columns) with our xlsbench, with
# python3-xlwt and with Apache POI's HSSF, and prints the times, file sizes and peak memory side by side.
# Needs python3-xlwt and libapache-poi-java (+ a JDK) installed for the two peers; a missing peer is
# skipped. Environment: XLSBENCH (the xlsbench binary), SHEETS, ROWS, COLS, TEXT_EVERY, BIFF (5|8).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
xlsbench="${XLSBENCH:-$here/../build-rel/bench/xlsbench}"
sheets="${SHEETS:-1}" rows="${ROWS:-4000}" cols="${COLS:-250}" every="${TEXT_EVERY:-0}" biff="${BIFF:-8}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# peak resident memory (KiB) of a command, printed after its own output as "rss <n>"
measure() {
    /usr/bin/time -f "rss %M" "$@" 2>"$work/time" && tail -n 1 "$work/time"
}

row() { # tool, json line, rss line
    local json="$2" rss="${3#rss }"
    local ms bytes
    ms="$(sed -E 's/.*"ms": ([0-9.]+).*/\1/' <<<"$json")"
    bytes="$(sed -E 's/.*"bytes": ([0-9]+).*/\1/' <<<"$json")"
    printf '%-10s %10s ms %12s bytes %10s KiB peak\n' "$1" "$ms" "$bytes" "$rss"
}

echo "cells: $sheets sheet(s) x $rows rows x $cols columns, text every $every, BIFF$biff"

out="$(measure "$xlsbench" write --biff "$biff" --sheets "$sheets" --rows "$rows" --cols "$cols" \
    --text-every "$every" "$work/ours.xls")"
row xlsbench "$(head -n 1 <<<"$out")" "$(tail -n 1 <<<"$out")"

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
    out="$(measure /usr/bin/python3 "$work/xlwt_write.py" "$sheets" "$rows" "$cols" "$every" "$work/xlwt.xls")"
    row xlwt "$(head -n 1 <<<"$out")" "$(tail -n 1 <<<"$out")"
else
    echo "xlwt       skipped (python3-xlwt not installed)"
fi

if [ -f /usr/share/java/poi.jar ] && command -v javac >/dev/null; then
    cp=/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar:/usr/share/java/commons-codec.jar
    javac -d "$work" -cp "$cp" "$here/PoiWrite.java"
    out="$(measure java -cp "$work:$cp" PoiWrite "$sheets" "$rows" "$cols" "$every" "$work/poi.xls")"
    row poi-hssf "$(head -n 1 <<<"$out")" "$(tail -n 1 <<<"$out")"
else
    echo "poi-hssf   skipped (libapache-poi-java or a JDK not installed)"
fi
