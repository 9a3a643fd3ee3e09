#!/usr/bin/env bash
# Reads a workbook of many defined names and another workbook's cached cells (NAMES names, 5,576 by
# default, each a 3-D reference into the other workbook, and CRNS rows of its cells, 18,390, in CRN
# records; one sheet of two cells), made by names_crn_book.py, with our xlsbench, ROUNDS times (5
# by default), and prints the median read time ("xlsbench readtime") and the median time and peak
# memory of the whole run. When BASELINE names another xlsbench binary, that one reads the book in
# turn with ours, so that both see the same load.
# Needs python3. Environment: XLSBENCH (the xlsbench binary), BASELINE, NAMES, CRNS, ROUNDS.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
ROUNDS="${ROUNDS:-5}"
source "$here/lib.sh"
book="$work/names.xls"
python3 "$here/names_crn_book.py" "$book" "${NAMES:-5576}" "${CRNS:-18390}"
echo "workbook: ${NAMES:-5576} names, ${CRNS:-18390} CRN records, $(stat -c %s "$book") bytes, median of $rounds"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

tools=(xlsbench) bins=("$xlsbench")
if [ -n "${BASELINE:-}" ]; then
    tools+=(baseline)
    bins+=("$BASELINE")
fi
declare -A read whole peak
for ((i = 0; i < rounds; ++i)); do
    for t in "${!tools[@]}"; do
        out="$(/usr/bin/time -f "time %e %M" "${bins[$t]}" readtime "$book" 2>&1)"
        read[$t]+="$(sed -nE 's/.*"ms": ([0-9.]+).*/\1/p' <<<"$out") "
        whole[$t]+="$(sed -nE 's/^time ([0-9.]+) .*/\1/p' <<<"$out" | awk '{ print $1 * 1000 }') "
        peak[$t]+="$(sed -nE 's/^time [0-9.]+ ([0-9]+)/\1/p' <<<"$out") "
    done
done
for t in "${!tools[@]}"; do
    printf "%-10s read %8s ms, whole run %8s ms, %8s KiB peak  rounds: %s ms\n" "${tools[$t]}" \
        "$(tr ' ' '\n' <<<"${read[$t]}" | grep . | median)" "$(tr ' ' '\n' <<<"${whole[$t]}" | grep . | median)" \
        "$(tr ' ' '\n' <<<"${peak[$t]}" | grep . | median)" "${read[$t]}"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
