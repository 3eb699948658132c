#!/usr/bin/env bash
# Brindlet /hash against reading the same files' data and nothing else, on a copy of part of
# /usr/lib (1 to 2 GB of real files; warm cache, hyperfine medians, the two commands taking
# turns in rounds):
#   - a /hash save (scan, hashing, catalog) on N threads against cat of every file with N
#     parallel readers (find -print0 | xargs -0 -P N cat), both on the same N cores
#     (taskset); budget 1.2x;
#   - the same on one thread and one core against cat of every file on one; budget 1.1x.
# The copy goes to /dev/shm when there is one: a disk the system calls rotational is read
# one file at a time by design, and a warm cache is memory either way.
# Usage: scripts/bench-hash.sh [BUILD_DIR]   (default build/bench, a Release build made here
# when missing)
# Environment: HASH_THREADS (default: the cores, at most 8), HASH_BYTES (the copy's least
# size, default 1200000000), HASH_DIR (where the copy goes), RUNS (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-rows.sh
build=${1:-${BUILD_DIR:-build/bench}}
bench_build "$build" Brindlet
brindlet=$(realpath "$build/savetool/Brindlet")
runs=${RUNS:-10}
cores=$(nproc)
threads=${HASH_THREADS:-$(( cores < 8 ? cores : 8 ))}
parent=${HASH_DIR:-$([ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")}
work=$(mktemp -d "$parent/quorrin-bench-hash.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir "$tree"

# Folders of /usr/lib in name order until the copy holds enough bytes; one that would take
# it beyond 2 GB is left out.
least=${HASH_BYTES:-1200000000}
copied=0
parts=
for part in /usr/lib/*/; do
  size=$(du -sb "$part" 2>/dev/null | cut -f1)
  [ -n "$size" ] || continue
  [ $(( copied + size )) -le 2000000000 ] || continue
  cp -a "$part" "$tree/" 2>/dev/null || true
  copied=$(( copied + size ))
  parts+=" $(basename "$part")"
  [ "$copied" -ge "$least" ] && break
done
files=$(find "$tree" -type f | wc -l)
bytes=$(find "$tree" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
echo "tree: /usr/lib's$parts: $files files, $bytes bytes in regular files, on $(df --output=fstype "$tree" | tail -1);" \
  "$threads threads on cores 0-$(( threads - 1 )) of $cores"
find "$tree" -type f -print0 | xargs -0 cat >/dev/null  # into the page cache, for both alike

save="env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $brindlet /hash /target $tree /saveto $work/out.qdx"
gbps() { awk -v b="$bytes" -v ms="$1" 'BEGIN { printf "%.2f GB/s", (ms > 0) ? b / ms / 1e6 : 0 }'; }

# measure LABEL N BUDGET: /hash on N threads against cat with N readers, on N cores.
measure() {
  local label=$1 n=$2 budget=$3 cpus="0-$(( $2 - 1 ))"
  local json=$work/hash-$n.json
  interleaved "$json" 5 \
    -n "hash" "taskset -c $cpus $save /threads $n" \
    -n "cat" "taskset -c $cpus sh -c 'find $tree -type f -print0 | xargs -0 -P $n cat >/dev/null'"
  local hash cat r
  hash=$(median_ms "$json" hash)
  cat=$(median_ms "$json" cat)
  r=$(ratio "$hash" "$cat")
  bench_row "$label" "$hash ms $(gbps "$hash")" "$cat ms $(gbps "$cat")" "$r" "<= $budget" \
    "$(verdict "$r" "<=" "$budget")"
}

measure "Brindlet /hash, $threads threads vs cat, $threads readers ($(( bytes / 1000000 )) MB)" "$threads" 1.2
measure "Brindlet /hash, 1 thread vs cat, 1 reader ($(( bytes / 1000000 )) MB)" 1 1.1
