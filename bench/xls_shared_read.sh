#!/usr/bin/env bash
# Reads a workbook full of shared formulas with our xlsbench and with xlrd, ROUNDS times each (3 by
# default), and prints the medians of the read time and of the memory the read adds (peak memory
# less that of reading a workbook of one cell), set against the file size. The workbook is made by
# LibreOffice from a CSV file: ROWS rows (2,000 by default) of two numbers and COLS columns (10) of
# formulas of about 100 characters each, every column one shared formula. The same formulas as
# gnumeric saves them, each cell a formula of its own, are read the same way. Last, the text of
# every formula of the first workbook is made ("xlsbench read", the whole run timed), by our
# xlsbench and, when BASELINE names another xlsbench binary, by that one in turn.
# Needs LibreOffice (soffice) to make the workbook, gnumeric (ssconvert) for the second and xlrd
# for python3 for the peer.
# Environment: XLSBENCH (the xlsbench binary), BASELINE, ROWS, COLS, ROUNDS.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib.sh"
rows="${ROWS:-2000}" cols="${COLS:-10}"

if ! command -v soffice >/dev/null; then
    echo "skipped: LibreOffice (soffice) makes the workbook and is not installed"
    exit 0
fi
# Column c's formula on row r: conditions, rounding, sums over absolute and relative ranges.
awk -v rows="$rows" -v cols="$cols" 'BEGIN {
    for (r = 1; r <= rows; ++r) {
        line = r "," (r * 7 % 101) / 4
        for (c = 0; c < cols; ++c)
            line = line sprintf(",\"=IF($A%d>B%d,ROUND(A%d*%d.5+B%d/3,2),SUM($A$1:$A$20)-MAX(A%d,B%d)*2)+MIN(B%d,%d)*A%d-B%d/(A%d+1)+ABS(B%d-A%d)\"",
                                r, r, r, c + 1, r, r, r, r, c, r, r, r, r, r)
        print line
    }
}' >"$work/book.csv"
echo 1 >"$work/tiny.csv"
(cd "$work" && soffice -env:UserInstallation="file://$work/profile" --headless \
    --infilter='CSV:44,34,76,1,,,,,,true' --convert-to 'xls:MS Excel 97' book.csv tiny.csv >/dev/null 2>&1)
book="$work/book.xls" tiny="$work/tiny.xls"
formulas="$(/usr/bin/python3 -c '
import sys, struct, olefile
data = olefile.OleFileIO(sys.argv[1]).openstream("Workbook").read()
at = formula = shared = 0
while at + 4 <= len(data):
    rid, size = struct.unpack_from("<HH", data, at)
    formula += rid == 0x0006
    shared += rid == 0x04BC
    at += 4 + size
print(formula, "FORMULA records,", shared, "SHRFMLA records")' "$book" 2>/dev/null || echo "?")"
echo "workbook: $rows rows x $cols formula columns by LibreOffice, $(stat -c %s "$book") bytes, $formulas, median of $rounds"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"


# tool, then the command without the file: the median read time of $book, the median peak memory
# of it and of the one-cell workbook, and what the read adds against the file size.
compare() {
    local tool="$1" ms=() rss=() base=() out i bytes
    shift
    bytes="$(stat -c %s "$book")"
    for ((i = 0; i < rounds; ++i)); do
        out="$(measure "$@" "$book")"
        ms+=("$(head -n 1 <<<"$out" | sed -E 's/.*"ms": ([0-9.]+).*/\1/')")
        rss+=("$(tail -n 1 <<<"$out" | sed -E 's/rss //')")
        base+=("$(measure "$@" "$tiny" | tail -n 1 | sed -E 's/rss //')")
    done
    local mms mrss mbase
    mms="$(printf '%s\n' "${ms[@]}" | median)"
    mrss="$(printf '%s\n' "${rss[@]}" | median)"
    mbase="$(printf '%s\n' "${base[@]}" | median)"
    printf "%-10s %8s ms  %8s KiB peak, %8s KiB added (%.2f x file)  rounds: %s ms\n" "$tool" "$mms" "$mrss" \
        "$((mrss - mbase))" "$(awk -v r="$((mrss - mbase))" -v b="$bytes" 'BEGIN { print r * 1024 / b }')" "${ms[*]}"
}

# both readers on $book
readers() {
    compare xlsbench "$xlsbench" readtime
    if /usr/bin/python3 -c 'import xlrd' 2>/dev/null; then
        compare xlrd /usr/bin/python3 "$here/xlrd_read.py"
    else
        echo "xlrd       skipped (xlrd for python3 not installed)"
    fi
}

readers
if command -v ssconvert >/dev/null; then
    shared="$book" book="$work/own.xls"
    ssconvert -T Gnumeric_Excel:excel_biff8 "$shared" "$book" >/dev/null 2>&1
    echo "the same formulas by gnumeric, each cell its own: $(stat -c %s "$book") bytes"
    readers
    book="$shared"
else
    echo "gnumeric (ssconvert) not installed: the workbook of formulas of their own is skipped"
fi

# tool, binary: the median time and peak memory of the whole run of "xlsbench read" of $book
decode() {
    local tool="$1" bin="$2" runs=() rss=() out i
    for ((i = 0; i < rounds; ++i)); do
        out="$(/usr/bin/time -f "%e %M" "$bin" read "$book" 2>&1 >/dev/null | tail -n 1)"
        runs+=("$(awk '{ print $1 * 1000 }' <<<"$out")")
        rss+=("$(awk '{ print $2 }' <<<"$out")")
    done
    printf "%-10s %8s ms  %8s KiB peak (every formula's text, the whole run)  rounds: %s ms\n" "$tool" \
        "$(printf '%s\n' "${runs[@]}" | median)" "$(printf '%s\n' "${rss[@]}" | median)" "${runs[*]}"
}

decode xlsbench "$xlsbench"
if [ -n "${BASELINE:-}" ]; then
    decode baseline "$BASELINE"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
