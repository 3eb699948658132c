#!/usr/bin/env bash
# The comparison's figures on two generated 1,000,000-entry catalogs of one tree, the
# second with 1% of its files edited (a new size, a new write time or a new name):
#   - time: `qdx diff OLD NEW` against `qdx info OLD; qdx info NEW` (hyperfine medians, one
#     run, warm cache); target <= 1.5x;
#   - memory: peak RSS of `qdx diff` (/usr/bin/time -f %M, the largest of MEM_RUNS runs)
#     against the larger catalog's size; target <= 1.5x;
#   - the viewer's comparison: reading the other catalog beside the open tree and comparing
#     (compare_bench, in process, the core of "カタログと比較...") against loading one
#     catalog; target <= 2x. This is measured at the core level, without the windows.
# Usage: scripts/bench-diff.sh [ENTRIES]        (default 1000000)
# Environment: BUILD_DIR (default build/bench-diff, a Release build configured and built
#              here), RUNS (default 10), MEM_RUNS (default 3), TMPDIR (where the files go).
# Exit status: 0 targets met, 3 a target missed, other: the run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-rows.sh
export PYTHONPATH=$PWD/scripts${PYTHONPATH:+:$PYTHONPATH}
entries=${1:-1000000}
build=${BUILD_DIR:-build/bench-diff}
runs=${RUNS:-10}
mem_runs=${MEM_RUNS:-3}

bench_build "$build" qdx viewer_make_catalog compare_bench
qdx=$(realpath "$build/qdx/qdx")
make=$(realpath "$build/bench/viewer/viewer_make_catalog")
bench=$(realpath "$build/bench/compare/compare_bench")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
old=$work/old.qdx
new=$work/new.qdx
"$make" "$old" "$entries" >/dev/null
"$make" "$new" "$entries" 1 >/dev/null
old_size=$(stat -c %s "$old")
new_size=$(stat -c %s "$new")
echo "catalogs: $entries entries, $old_size and $new_size bytes; differences:" \
  "$("$qdx" diff "$old" "$new" | wc -l) lines"
cat "$old" "$new" >/dev/null

# qdx diff ends with 1 when it finds differences: both commands are wrapped alike.
hyperfine --warmup 2 --runs "$runs" --style none --export-json "$work/time.json" \
  -n "qdx info both" "$qdx info $old >/dev/null && $qdx info $new >/dev/null" \
  -n "qdx diff" "$qdx diff $old $new >/dev/null; test \$? -eq 1" >/dev/null

peak=0
for _ in $(seq "$mem_runs"); do
  /usr/bin/time -o "$work/rss" -f %M "$qdx" diff "$old" "$new" >/dev/null || [ $? -eq 1 ]
  kib=$(tail -1 "$work/rss")
  [ "$kib" -gt "$peak" ] && peak=$kib
done
/usr/bin/time -o "$work/rss" -f %M "$qdx" --help >/dev/null
base=$(tail -1 "$work/rss")

"$bench" "$new" "$old" "${BENCH_RUNS:-5}" | tee "$work/viewer.txt"

python3 - "$work/time.json" "$peak" "$base" "$old_size" "$new_size" "$work/viewer.txt" <<'PY'
import re, sys
from bench_table import hyperfine_medians, row
results = hyperfine_medians(sys.argv[1])
peak, base = int(sys.argv[2]) * 1024, int(sys.argv[3]) * 1024
larger = max(int(sys.argv[4]), int(sys.argv[5]))
missed = False
for k, v in results.items():
    print(f"  {k:16s} median {v*1000:8.1f} ms")
ratio = results["qdx diff"] / results["qdx info both"]
missed |= ratio > 1.5
print(f"  diff / info of both = {ratio:.2f} ({'ok' if ratio <= 1.5 else 'OVER'}: target 1.5)")
row("qdx diff, two 1M catalogs (1% changed), vs qdx info on both", f"{results['qdx diff']*1000:.1f} ms",
    f"{results['qdx info both']*1000:.1f} ms", f"{ratio:.2f}", "<= 1.5", "met" if ratio <= 1.5 else "MISSED")
rss = peak / larger
missed |= rss > 1.5
print(f"  peak RSS qdx diff {peak/2**20:.1f} MiB = {rss:.2f}x the larger catalog "
      f"({'ok' if rss <= 1.5 else 'OVER'}: target 1.5); without the program's own "
      f"{base/2**20:.1f} MiB: {(peak-base)/larger:.2f}x")
row("qdx diff, peak RSS vs the larger catalog", f"{peak/2**20:.1f} MiB", f"{larger/2**20:.0f} MiB", f"{rss:.2f}",
    "<= 1.5", "met" if rss <= 1.5 else "MISSED")
viewer = float(re.search(r"comparison / open = ([0-9.]+)", open(sys.argv[6]).read()).group(1))
missed |= viewer > 2.0
print(f"  viewer comparison / open = {viewer:.2f} ({'ok' if viewer <= 2.0 else 'OVER'}: target 2.0, core level)")
row("viewer core: open the comparison vs open one catalog", "-", "-", f"{viewer:.2f}", "<= 2.0",
    "met" if viewer <= 2.0 else "MISSED")
sys.exit(3 if missed else 0)
PY
