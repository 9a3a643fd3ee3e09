#!/usr/bin/env bash
# Calculation speed: 100,000 formula cells of simple arithmetic over references, and SUMIF over a
# 10,000-row range in 1,000 formula cells, each calculated by our xlsbench calc (the calculation
# alone, as it reports it) and by LibreOffice headless: a Basic macro loads the same workbook
# saved as .xls and times a full recalculation (calculateAll) of it.
# Environment: XLSBENCH (the xlsbench binary), ROUNDS (3 by default).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib.sh"

# 100,000 formulas: A and B hold values on 50,000 rows, C = A*2+B and D = C-A/4 on every row.
awk 'BEGIN { for (r = 1; r <= 50000; ++r) {
    printf "S!A%d\t%d\nS!B%d\t%d.5\nS!C%d\t=A%d*2+B%d\nS!D%d\t=C%d-A%d/4\n", r, r, r, r % 97, r, r, r, r, r, r } }' \
    >"$work/simple.txt"
# SUMIF: A and B hold 10,000 rows; 1,000 formulas each add B where A passes its own criterion.
awk 'BEGIN { for (r = 1; r <= 10000; ++r) printf "S!A%d\t%d\nS!B%d\t%d\n", r, r % 100, r, r;
    for (r = 1; r <= 1000; ++r) printf "S!D%d\t=SUMIF($A$1:$A$10000;\"<%d\";$B$1:$B$10000)\n", r, r % 100 }' \
    >"$work/sumif.txt"
# A LibreOffice profile whose Standard library holds the timing macro.
profile="$work/profile"
if command -v soffice >/dev/null; then
    soffice -env:UserInstallation="file://$profile" --headless --terminate_after_init >/dev/null 2>&1 || true
    cat >"$profile/user/basic/Standard/Module1.xba" <<'XBA'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub Bench(path As String)
  Dim args(0) As New com.sun.star.beans.PropertyValue
  args(0).Name = &quot;Hidden&quot;
  args(0).Value = True
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(path), &quot;_blank&quot;, 0, args())
  t0 = GetSystemTicks()
  doc.calculateAll()
  t1 = GetSystemTicks()
  f = FreeFile
  Open path &amp; &quot;.ms&quot; For Output As #f
  Print #f, t1 - t0
  Close #f
  doc.close(True)
End Sub
</script:module>
XBA
fi

echo "median of $rounds; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for name in simple sumif; do
    ours=() lo=()
    for ((i = 0; i < rounds; ++i)); do
        "$xlsbench" calc "$work/$name.txt" --save "$work/$name.xls" >"$work/$name.json" 2>"$work/$name.err"
        ours+=("$(sed -E 's/.* in ([0-9.]+) s/\1/' "$work/$name.err")")
    done
    printf '%-7s xlsbench calc:           %s s (rounds: %s)\n' "$name" "$(printf '%s\n' "${ours[@]}" | median)" "${ours[*]}"
    command -v soffice >/dev/null || continue
    for ((i = 0; i < rounds; ++i)); do
        rm -f "$work/$name.xls.ms"
        soffice -env:UserInstallation="file://$profile" --headless \
            "macro:///Standard.Module1.Bench(\"$work/$name.xls\")" >/dev/null 2>&1 || true
        lo+=("$(awk '{ printf "%.3f", $1 / 1000 }' "$work/$name.xls.ms" 2>/dev/null || echo nan)")
    done
    printf '%-7s LibreOffice calculateAll: %s s (rounds: %s)\n' "$name" "$(printf '%s\n' "${lo[@]}" | median)" "${lo[*]}"
done
