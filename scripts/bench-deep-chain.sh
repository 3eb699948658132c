#!/usr/bin/env bash
# Speed of a save of one chain of folders, each the only entry of its parent, with one
# thread and with several: handing parts of the tree to other threads must not cost a scan
# anything per level, so every thread count takes about the time of one.
# Target: median(THREADS threads) / median(1 thread) <= 1.5 at every depth.
#
# Usage: scripts/bench-deep-chain.sh BUILD_DIR [DEPTH...]   (default depths 25000 50000 100000)
#   BUILD_DIR holds a built Brindlet (e.g. build/release); nothing is built here.
# Environment: RUNS (default 3; the median is taken), THREADS (default 4), CPUS (the cores
#              taskset keeps every run on; default 0-3), TMPDIR (where the chain is made;
#              removed at the end).
# Exit status: 0 target met, 3 target missed, other: the run failed.
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [DEPTH...]}
shift
depths=(25000 50000 100000)
[ $# -gt 0 ] && depths=("$@")
runs=${RUNS:-3}
threads=${THREADS:-4}
cpus=${CPUS:-0-3}
brindlet=$(realpath "$build/savetool/Brindlet")

work=$(mktemp -d "${TMPDIR:-/tmp}/quorrin-deep-chain.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "$(uname -r), $(nproc) CPUs, runs on cores $cpus, $(df --output=fstype "$work" | tail -1), median of $runs"

# The chain is made and removed through descriptors: its paths are far longer than the
# system takes whole.
make_chain() {
  python3 - "$1" "$2" <<'PY'
import os, sys
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_DIRECTORY)
for _ in range(int(sys.argv[2])):
    os.mkdir("d", dir_fd=fd)
    next_fd = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
    os.close(fd)
    fd = next_fd
os.close(fd)
PY
}

# median_s N COMMAND...: the median wall time of N runs, in seconds.
median_s() {
  local n=$1
  shift
  python3 - "$n" "$@" <<'PY'
import statistics, subprocess, sys, time
n, cmd = int(sys.argv[1]), sys.argv[2:]
times = []
for _ in range(n):
    start = time.monotonic()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    times.append(time.monotonic() - start)
print(f"{statistics.median(times):.3f}")
PY
}

status=0
printf '%-8s %-12s %-12s %-7s %s\n' depth "1 thread" "$threads threads" ratio verdict
for depth in "${depths[@]}"; do
  mkdir "$work/tree"
  make_chain "$work/tree" "$depth"
  # Brindlet on the terminal (no display variables), kept on the named cores.
  save=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM taskset -c "$cpus" "$brindlet" /target "$work/tree")
  "${save[@]}" /saveto "$work/out-1.qdx" >/dev/null  # settles the folders' access times and the cache
  one=$(median_s "$runs" "${save[@]}" /threads 1 /saveto "$work/out-1.qdx")
  many=$(median_s "$runs" "${save[@]}" /threads "$threads" /saveto "$work/out-$threads.qdx")
  cmp -s "$work/out-1.qdx" "$work/out-$threads.qdx" || { echo "the catalogs of 1 and $threads threads differ at depth $depth"; exit 1; }
  ratio=$(awk -v a="$many" -v b="$one" 'BEGIN { printf "%.2f", a / b }')
  verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.5) ? "met" : "MISSED" }')
  [ "$verdict" = met ] || status=3
  printf '%-8s %-12s %-12s %-7s %s\n' "$depth" "${one} s" "${many} s" "$ratio" "$verdict"
  rm -rf "$work/tree" "$work"/out-*.qdx
done
exit $status
