#!/usr/bin/env bash
# The viewer core's figures on a generated 1,000,000-entry catalog:
#   - load: `qdx info` against one `md5sum` pass over the same file (hyperfine medians);
#   - peak memory of `qdx info` (/usr/bin/time -v) against the file size (budget 1.3x);
#   - in-process medians of LoadCatalog, SearchNoMatch (budget 0.1x the load) and
#     Search100kHits (budget 0.2 s) from viewer_bench.
# Usage: bench/viewer/bench-viewer.sh [BUILD_DIR]   (a build with -DQUORRIN_BUILD_BENCH=ON)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench}
qdx=$build/qdx/qdx
bench=$build/bench/viewer/viewer_bench
make=$build/bench/viewer/viewer_make_catalog
for f in "$qdx" "$bench" "$make"; do
  [ -x "$f" ] || { echo "missing $f: build with -DQUORRIN_BUILD_BENCH=ON" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
catalog=$work/catalog-1m.qdx
"$make" "$catalog" 1000000 >/dev/null
size=$(stat -c %s "$catalog")
echo "catalog: 1,000,000 entries, $size bytes"

# Warm the page cache so both commands read from memory.
cat "$catalog" >/dev/null

hyperfine --warmup 2 --runs "${RUNS:-15}" --style none --export-json "$work/load.json" \
  -n md5sum "md5sum $catalog" \
  -n "qdx info" "$qdx info $catalog" \
  -n "qdx find (no hit)" "$qdx find $catalog qqqq || true" \
  -n "qdx find (100k hits)" "$qdx find $catalog _0 >/dev/null" >/dev/null
python3 - "$work/load.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
med = {k: v["median"] for k, v in results.items()}
for k, v in med.items():
    print(f"  {k:22s} median {v*1000:8.1f} ms")
ratio = med["qdx info"] / med["md5sum"]
print(f"  load / md5sum = {ratio:.2f} ({'ok' if ratio <= 1.0 else 'OVER'}: budget 1.0)")
PY

peak() {  # peak resident set of a command, in KiB
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
rss_qdx=$(peak "$qdx" info "$catalog")
rss_base=$(peak "$qdx" --help)  # the program without a catalog: code and libraries
rss_md5=$(peak md5sum "$catalog")
python3 - "$rss_qdx" "$rss_md5" "$size" "$rss_base" <<'PY'
import sys
qdx, md5, size, base = int(sys.argv[1]) * 1024, int(sys.argv[2]) * 1024, int(sys.argv[3]), int(sys.argv[4]) * 1024
print(f"  peak RSS qdx info {qdx/2**20:.1f} MiB = {qdx/size:.3f}x the file "
      f"({'ok' if qdx <= 1.3*size else 'OVER'}: budget 1.3x); md5sum {md5/2**20:.1f} MiB")
print(f"  of which the loaded catalog (peak minus `qdx --help`, {base/2**20:.1f} MiB) "
      f"{(qdx-base)/2**20:.1f} MiB = {(qdx-base)/size:.3f}x the file")
PY

QUORRIN_BENCH_CATALOG=$catalog "$bench" --benchmark_repetitions="${REPS:-7}" \
  --benchmark_report_aggregates_only=true --benchmark_format=json \
  --benchmark_out="$work/bench.json" --benchmark_out_format=json >/dev/null
python3 - "$work/bench.json" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
med = {}
for b in data["benchmarks"]:
    if b.get("aggregate_name") == "median":
        name = b["run_name"].split("/")[0]
        scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9}[b["time_unit"]]
        med[name] = b["real_time"] * scale
for k, v in med.items():
    print(f"  {k:22s} median {v*1000:10.3f} ms (in process)" if v >= 1e-3 else f"  {k:22s} median {v*1e6:10.3f} us (in process)")
load = med["LoadCatalog"]
nomatch, hits = med["SearchNoMatch"], med["Search100kHits"]
print(f"  search no hit / load = {nomatch/load:.3f} ({'ok' if nomatch <= 0.1*load else 'OVER'}: budget 0.1)")
print(f"  search 100,000 hits = {hits:.3f} s ({'ok' if hits <= 0.2 else 'OVER'}: budget 0.2 s)")
PY
