#!/usr/bin/env bash
# Speed and memory of a load: reading a generated catalog
# of 1,000,000 entries into a tree (bench/foldertree/load_catalog, the viewer's reading
# path) against one md5sum pass over the same file, in the same hyperfine run, warm cache.
# Targets: median(load) / median(md5sum) <= 1.0; peak memory <= 1.3 x the file's size.
#
# Peak memory is the maximum resident set size from /usr/bin/time -v, the largest of
# MEM_RUNS runs. It is shown raw and net of the process baseline: the same program run
# with --none (no catalog), i.e. the C and C++ run-time libraries it maps in every case.
# The budget concerns what a catalog costs, so the net figure is the one to hold to it;
# a viewer adds its own (much larger, Qt) baseline that the catalog does not cause either.
#
# Usage: scripts/bench-load.sh [ENTRIES]        (default 1000000)
# Environment: BUILD_DIR (default build/bench, configured and built here if needed; a
#              release build of your own stays as it is),
#              RUNS (default 20), MEM_RUNS (default 5), TMPDIR (where the file is made).
# Exit status: 0 targets met, 3 a target missed, other: the run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-rows.sh
entries=${1:-1000000}
build=${BUILD_DIR:-build/bench}
runs=${RUNS:-20}
mem_runs=${MEM_RUNS:-5}

bench_build "$build" load_catalog gen_tree
load=$(realpath "$build/bench/foldertree/load_catalog")
gen=$(realpath "$build/bench/foldertree/gen_tree")

work=$(mktemp -d "${TMPDIR:-/tmp}/quorrin-bench-load.XXXXXX")
trap 'rm -rf "$work"' EXIT
catalog=$work/catalog.qdx
made=$("$gen" catalog "$catalog" "$entries")
size=$(stat -c %s "$catalog")
echo "catalog: $made entries, $size bytes ($(uname -r), $(nproc) CPUs)"
"$load" "$catalog"

hyperfine -N --warmup 3 --runs "$runs" --export-csv "$work/load.csv" \
  -n load "$load $catalog" \
  -n md5sum "md5sum $catalog"

max_rss_kb() {  # largest "Maximum resident set size" of $mem_runs runs of "$@"
  local best=0 kb
  for _ in $(seq "$mem_runs"); do
    kb=$( { /usr/bin/time -v "$@" >/dev/null; } 2>&1 | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }')
    [ "$kb" -gt "$best" ] && best=$kb
  done
  echo "$best"
}
peak_kb=$(max_rss_kb "$load" "$catalog")
base_kb=$(max_rss_kb "$load" --none)

awk -F, -v size="$size" -v peak="$peak_kb" -v base="$base_kb" 'NR > 1 { median[$1] = $4 }
  END {
    ratio = median["load"] / median["md5sum"]
    raw = peak * 1024 / size
    net = (peak - base) * 1024 / size
    printf "median load %.1f ms, median md5sum %.1f ms, ratio %.2f (target <= 1.0): %s\n",
      median["load"] * 1000, median["md5sum"] * 1000, ratio, ratio <= 1.0 ? "met" : "MISSED"
    printf "peak RSS %.1f MB, baseline %.1f MB, file %.1f MB: raw %.2fx, net %.2fx the file (target <= 1.3): %s\n",
      peak * 1024 / 1e6, base * 1024 / 1e6, size / 1e6, raw, net, net <= 1.3 ? "met" : "MISSED"
    exit (ratio <= 1.0 && net <= 1.3) ? 0 : 3
  }' "$work/load.csv"
