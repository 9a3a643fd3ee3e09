#!/usr/bin/env bash
# Calculation speed: 100,000 formula cells of simple arithmetic over references, and SUMIF over a
# 10,000-row range in 1,000 formula cells, each calculated by our xlsbench calc (the calculation
# alone, as it reports it) and by LibreOffice headless (loading the same workbook saved as .xls,
# which recalculates it, and writing CSV; the time of the same conversion of an empty workbook is
# subtracted). Environment: XLSBENCH (the xlsbench binary), ROUNDS (3 by default).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
xlsbench="${XLSBENCH:-$here/../build-rel/bench/xlsbench}"
rounds="${ROUNDS:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# 100,000 formulas: A and B hold values on 50,000 rows, C = A*2+B and D = C-A/4 on every row.
awk 'BEGIN { for (r = 1; r <= 50000; ++r) {
    printf "S!A%d\t%d\nS!B%d\t%d.5\nS!C%d\t=A%d*2+B%d\nS!D%d\t=C%d-A%d/4\n", r, r, r, r % 97, r, r, r, r, r, r } }' \
    >"$work/simple.txt"
# SUMIF: A and B hold 10,000 rows; 1,000 formulas each add B where A passes its own criterion.
awk 'BEGIN { for (r = 1; r <= 10000; ++r) printf "S!A%d\t%d\nS!B%d\t%d\n", r, r % 100, r, r;
    for (r = 1; r <= 1000; ++r) printf "S!D%d\t=SUMIF($A$1:$A$10000;\"<%d\";$B$1:$B$10000)\n", r, r % 100 }' \
    >"$work/sumif.txt"
printf 'S!A1\t1\n' >"$work/empty.txt"

lo_profile="file://$work/profile"
lo_convert() {
    soffice -env:UserInstallation="$lo_profile" --headless --convert-to csv --outdir "$work/lo" "$1" >/dev/null 2>&1
}

echo "median of $rounds; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for name in simple sumif; do
    ours=()
    for ((i = 0; i < rounds; ++i)); do
        "$xlsbench" calc "$work/$name.txt" --save "$work/$name.xls" >"$work/$name.json" 2>"$work/$name.err"
        ours+=("$(sed -E 's/.* in ([0-9.]+) s/\1/' "$work/$name.err")")
    done
    printf '%-7s xlsbench calc: %s s (rounds: %s)\n' "$name" "$(printf '%s\n' "${ours[@]}" | median)" "${ours[*]}"
    if command -v soffice >/dev/null; then
        "$xlsbench" calc "$work/empty.txt" --save "$work/empty.xls" >/dev/null 2>&1
        lo_convert "$work/empty.xls" # the profile is made once
        lo=()
        for ((i = 0; i < rounds; ++i)); do
            t0=$(date +%s.%N)
            lo_convert "$work/empty.xls"
            t1=$(date +%s.%N)
            lo_convert "$work/$name.xls"
            t2=$(date +%s.%N)
            lo+=("$(awk -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN { printf "%.3f", (c - b) - (b - a) }')")
        done
        printf '%-7s LibreOffice:   %s s (load, recalculation and CSV, less an empty file; rounds: %s)\n' "$name" \
            "$(printf '%s\n' "${lo[@]}" | median)" "${lo[*]}"
    fi
done
