#!/usr/bin/env bash
# Speed of a save: Brindlet saving a generated tree of about
# 100,000 entries, against
#   find TREE -printf '%y %s %T@ %A@ %C@ %m %p\n' >/dev/null
# on the same tree in the same hyperfine run, warm cache (warm-up runs first).
# Target: median(Brindlet) / median(find) <= 1.0.
#
# Usage: scripts/bench-save.sh [ENTRIES]        (default 100000)
# Environment: BUILD_DIR (default build/bench, configured and built here if needed; a
#              release build of your own stays as it is),
#              RUNS (default 20), TMPDIR (where the tree is made; removed at the end),
#              THREADS (Brindlet's /threads; default: Brindlet's own default).
# Exit status: 0 target met, 3 target missed, other: the run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-rows.sh
entries=${1:-100000}
build=${BUILD_DIR:-build/bench}
runs=${RUNS:-20}
threads=${THREADS:+/threads $THREADS}

bench_build "$build" Brindlet gen_tree
brindlet=$(realpath "$build/savetool/Brindlet")
gen=$(realpath "$build/bench/foldertree/gen_tree")

work=$(mktemp -d "${TMPDIR:-/tmp}/quorrin-bench-save.XXXXXX")
trap 'rm -rf "$work"' EXIT
made=$("$gen" folder "$work/tree" "$entries")
echo "tree: $made entries in $work/tree ($(uname -r), $(nproc) CPUs, $(df --output=fstype "$work" | tail -1))${THREADS:+, threads $THREADS}"

# -N: no shell between hyperfine and the command; output goes to /dev/null (hyperfine's
# default), as with >/dev/null. Brindlet runs on the terminal: no display variables.
hyperfine -N --warmup 3 --runs "$runs" --export-csv "$work/save.csv" \
  -n Brindlet "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $brindlet $threads /target $work/tree /saveto $work/out.qdx" \
  -n find "find $work/tree -printf '%y %s %T@ %A@ %C@ %m %p\n'"

echo "catalog: $(stat -c %s "$work/out.qdx") bytes"
# CSV columns: command,mean,stddev,median,user,system,min,max (seconds).
awk -F, 'NR > 1 { median[$1] = $4 }
  END {
    ratio = median["Brindlet"] / median["find"]
    printf "median Brindlet %.1f ms, median find %.1f ms, ratio %.2f (target <= 1.0): %s\n",
      median["Brindlet"] * 1000, median["find"] * 1000, ratio, ratio <= 1.0 ? "met" : "MISSED"
    exit ratio <= 1.0 ? 0 : 3
  }' "$work/save.csv"
