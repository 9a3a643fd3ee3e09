#!/usr/bin/env bash
# Compound-file throughput: writes one stream of MB megabytes (default 100) into a
# compound file and reads it back (twice, the second from the page cache), printing MB/s
# and the peak resident memory of each run.
# usage: bench/cfb_speed.sh [BUILD_DIR] [MB] [FOLDER]
set -euo pipefail
build="${1:-build}"
mb="${2:-100}"
folder="${3:-${TMPDIR:-/tmp}}"
tool="$build/bench/xlsbench"
file="$(mktemp "$folder/cfb_speed.XXXXXX")"
trap 'rm -f "$file"' EXIT
"$tool" cfbspeed write "$file" "$mb"
"$tool" cfbspeed read "$file"
"$tool" cfbspeed read "$file"
