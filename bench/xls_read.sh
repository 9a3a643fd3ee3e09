#!/usr/bin/env bash
# Reads the same workbook (1,000,000 cells by default: 2 sheets x 50,000 rows x 10 columns, text in
# every 7th cell, written by "xlsbench write") with our xlsbench, with xlrd and with Apache POI's
# HSSF, ROUNDS times each (3 by default), and prints the medians of time and peak memory side by
# side, with the file size and the load average. Needs xlrd for python3 and libapache-poi-java (+ a
# JDK) for the two peers; a missing peer is skipped. Environment: XLSBENCH (the xlsbench binary),
# SHEETS, ROWS, COLS, TEXT_EVERY, BIFF (5|8), ROUNDS.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib.sh"
sheets="${SHEETS:-2}" rows="${ROWS:-50000}" cols="${COLS:-10}" every="${TEXT_EVERY:-7}" biff="${BIFF:-8}"
book="$work/book.xls"

"$xlsbench" write --biff "$biff" --sheets "$sheets" --rows "$rows" --cols "$cols" --text-every "$every" "$book" \
    >/dev/null
bytes="$(stat -c %s "$book")"
echo "cells: $sheets sheet(s) x $rows rows x $cols columns, text every $every, BIFF$biff, $bytes bytes, median of $rounds"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

rounds_of cells 10 xlsbench "$xlsbench" readtime "$book"

if /usr/bin/python3 -c 'import xlrd' 2>/dev/null; then
    rounds_of cells 10 xlrd /usr/bin/python3 "$here/xlrd_read.py" "$book"
else
    echo "xlrd       skipped (xlrd for python3 not installed)"
fi

if [ -f /usr/share/java/poi.jar ] && command -v javac >/dev/null; then
    cp=/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:/usr/share/java/commons-math3.jar:/usr/share/java/commons-codec.jar:/usr/share/java/commons-io.jar
    javac -d "$work" -cp "$cp" "$here/PoiRead.java"
    rounds_of cells 10 poi-hssf java -cp "$work:$cp" PoiRead "$book"
else
    echo "poi-hssf   skipped (libapache-poi-java or a JDK not installed)"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
