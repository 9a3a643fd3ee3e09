#!/usr/bin/env bash
# Runs cutbench over the cutting benchmark sets (Falkenauer U and T, Hard28, Scholl 1) at
# Intensity 0, 5 and 10 and prints one table: per set and intensity the instances solved at the
# optimum, the bins above the optima in total, mean and largest milliseconds and evaluations per
# second, with a first-fit-decreasing baseline.
#
#   bench/cutting.sh [--all] [--sample N] [--intensities "0 5 10"] [DATA_FOLDER]
#
# DATA_FOLDER defaults to ../shared/bench/cutting relative to the repository root. By default
# N instances of each set are taken (evenly spread, N = 5); --all takes every instance.
# CUTBENCH names the tool (default build-release/bench/cutbench, built when missing).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
sample=5
all=0
intensities="0 5 10"
data=""
while [ $# -gt 0 ]; do
    case "$1" in
    --all) all=1 ;;
    --sample) sample=$2; shift ;;
    --intensities) intensities=$2; shift ;;
    -h | --help) sed -n 2,12p "$0"; exit 0 ;;
    *) data=$1 ;;
    esac
    shift
done
data=${data:-$root/../shared/bench/cutting}
[ -f "$data/optima.tsv" ] || { echo "cutting.sh: no optima.tsv in $data" >&2; exit 2; }

cutbench=${CUTBENCH:-$root/build-release/bench/cutbench}
if [ ! -x "$cutbench" ]; then
    cmake -S "$root" -B "$root/build-release" -DSTAVRIN_WITH_QT=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$root/build-release" -j3 --target cutbench >/dev/null
fi

python3 - "$data" "$cutbench" "$sample" "$all" "$intensities" <<'PY'
import json, subprocess, sys, os

data, cutbench, sample, take_all, intensities = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1", sys.argv[5].split()
sets = ["falkenauer_u", "falkenauer_t", "hard28", "scholl_1"]

rows = {}
with open(os.path.join(data, "optima.tsv")) as f:
    head = f.readline().rstrip("\n").split("\t")
    for line in f:
        r = dict(zip(head, line.rstrip("\n").split("\t")))
        rows.setdefault(r["set"], []).append(r)

def pick(items):
    items = sorted(items, key=lambda r: r["instance"])
    if take_all or len(items) <= sample:
        return items
    step = len(items) / sample
    return [items[int(i * step)] for i in range(sample)]

def ffd(path):
    with open(path) as f:
        nums = [int(x) for x in f.read().split()]
    n, cap, sizes = nums[0], nums[1], sorted(nums[2:2 + nums[0]], reverse=True)
    bins = []
    for s in sizes:
        for i, free in enumerate(bins):
            if free >= s:
                bins[i] = free - s
                break
        else:
            bins.append(cap - s)
    return len(bins)

print(f"{'set':<14}{'I':>4}{'n':>5}{'at opt':>8}{'above':>7}{'mean ms':>10}{'max ms':>10}{'eval/s':>12}")
for s in sets:
    chosen = pick(rows.get(s, []))
    if not chosen:
        continue
    base_at = base_above = 0
    for r in chosen:
        b = ffd(os.path.join(data, r["file"]))
        base_at += b == int(r["optimum"])
        base_above += b - int(r["optimum"])
    print(f"{s:<14}{'FFD':>4}{len(chosen):>5}{base_at:>8}{base_above:>7}{'':>10}{'':>10}{'':>12}")
    for level in intensities:
        at = above = 0
        ms = []
        evals = 0
        for r in chosen:
            out = subprocess.run([cutbench, "--intensity", level, os.path.join(data, r["file"])],
                                 capture_output=True, text=True, check=True).stdout
            d = json.loads(out)
            if d["ErrorNumb"] != 0:
                sys.exit(f"{r['instance']}: engine error {d['ErrorNumb']}")
            bins = d["ResStocksUsed"] + (1 if d["ResLastStock"] > 0 else 0)
            at += bins == int(r["optimum"])
            above += bins - int(r["optimum"])
            ms.append(d["ms"])
            evals += d["SearchEvaluations"]
        rate = evals / (sum(ms) / 1000) if sum(ms) > 0 else 0
        print(f"{s:<14}{level:>4}{len(chosen):>5}{at:>8}{above:>7}{sum(ms)/len(ms):>10.1f}{max(ms):>10.1f}{rate:>12.0f}")
PY
