# Set-up and timing helpers of the xls benchmarks, sourced by them after setting here (their
# folder): xlsbench is the binary (XLSBENCH, else the release build's), rounds how many times each
# tool runs (ROUNDS, 3 by default), work a scratch folder removed on exit.
xlsbench="${XLSBENCH:-$here/../build-rel/bench/xlsbench}"
rounds="${ROUNDS:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# peak resident memory (KiB) of a command, printed after its own output as "rss <n>"
measure() {
    /usr/bin/time -f "rss %M" "$@" 2>"$work/time" && tail -n 1 "$work/time"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# field and width, tool, then the command; runs it $rounds times and prints the medians. The
# command's first output line is JSON with "ms" and the field ("bytes" or "cells"), shown after
# the time in a column of the width. The peak memory is set against the file size: the "bytes"
# field when that is the one shown, else $bytes of the sourcing script.
rounds_of() {
    local field="$1" width="$2" tool="$3" out ms=() rss=() value=0 i
    shift 3
    for ((i = 0; i < rounds; ++i)); do
        out="$(measure "$@")"
        ms+=("$(head -n 1 <<<"$out" | sed -E 's/.*"ms": ([0-9.]+).*/\1/')")
        value="$(head -n 1 <<<"$out" | sed -E "s/.*\"$field\": ([0-9]+).*/\\1/")"
        rss+=("$(tail -n 1 <<<"$out" | sed -E 's/rss //')")
    done
    local mms mrss size="${bytes:-0}"
    if [ "$field" = bytes ]; then
        size="$value"
    fi
    mms="$(printf '%s\n' "${ms[@]}" | median)"
    mrss="$(printf '%s\n' "${rss[@]}" | median)"
    printf "%-10s %10s ms %${width}s $field %10s KiB peak  (%.2f x file)  rounds: %s ms\n" "$tool" "$mms" \
        "$value" "$mrss" "$(awk -v r="$mrss" -v b="$size" 'BEGIN { print r * 1024 / b }')" "${ms[*]}"
}
