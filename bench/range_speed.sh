#!/bin/sh
# Times a stock range scan of 20 steps against one plain run of the same 200 pieces at
# Intensity 5 (cutbench). The range should take at most 20 times the plain run.
#
#   bench/range_speed.sh [CUTBENCH]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cutbench=${1:-$root/build/bench/cutbench}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# 40 kinds of piece, 5 of each, lengths 300..1860 from a fixed sequence.
i=0
while [ $i -lt 40 ]; do
    echo "piece $((300 + (i * 397) % 1561)) 5" >>"$dir/pieces.txt"
    i=$((i + 1))
done
{ echo "stock 6000 200 0"; cat "$dir/pieces.txt"; } >"$dir/plain.txt"
ms() { sed 's/.*"ms":\([0-9.]*\).*/\1/'; }
plain=$("$cutbench" --intensity 5 "$dir/plain.txt" | ms)
range=$("$cutbench" --intensity 5 --range 6000,4100,100 "$dir/pieces.txt" | ms)
echo "plain run: $plain ms; range of 20 steps: $range ms; ratio $(echo "$range / $plain" | bc -l | cut -c1-5)"
