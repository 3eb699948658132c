#!/usr/bin/env bash
# Search filters against the same name search without them, over a generated catalog of
# 1,000,000 entries, in one run (budget: filtered <= 1.2x unfiltered):
#   - in process (viewer_bench medians): "_0" (100,000 name hits) with and without
#     --size +100k --newer 2090-01-01, and with a date every record passes (the bare cost
#     of reading the hits' records); a name that matches nothing, with and without;
#     the filter alone (no name) against "*";
#   - qdx find (hyperfine medians, one pass over the file): "_0" with and without.
# The in-process cases run interleaved at random, so that load from elsewhere falls on all alike.
# Usage: scripts/bench-filters.sh [BUILD_DIR]   (default build/bench-filters, a Release
# build made here when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-rows.sh
export PYTHONPATH=$PWD/scripts${PYTHONPATH:+:$PYTHONPATH}
build=${1:-${BUILD_DIR:-build/bench-filters}}
bench_build "$build" qdx viewer_bench viewer_make_catalog
qdx=$build/qdx/qdx
bench=$build/bench/viewer/viewer_bench
make=$build/bench/viewer/viewer_make_catalog
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
catalog=$work/catalog-1m.qdx
"$make" "$catalog" 1000000 >/dev/null
cat "$catalog" >/dev/null  # from the page cache, for every command alike
echo "catalog: 1,000,000 entries, $(stat -c %s "$catalog") bytes"

QUORRIN_BENCH_CATALOG=$catalog "$bench" \
  --benchmark_filter='^(Search100kHits|Search100kHitsFiltered|Search100kHitsAllPass|SearchNoMatch|SearchNoMatchFiltered|Search1MHits|SearchFiltersOnly)(/|$)' \
  --benchmark_repetitions="${REPS:-15}" --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true --benchmark_format=json \
  --benchmark_out="$work/bench.json" --benchmark_out_format=json >/dev/null
python3 - "$work/bench.json" <<'PY'
import sys
from bench_table import benchmark_medians, row
real, cpu, counters = benchmark_medians(sys.argv[1], 0)
hits = {name: int(b.get("hits", 0)) for name, b in counters.items()}
for k in real:
    print(f"  {k:24s} median {real[k]*1000:8.2f} ms real {cpu[k]*1000:8.2f} ms cpu  hits {hits[k]:8d} (in process)")
# CPU time too: on a machine shared with other work the wall clock carries their load.
for filtered, plain in (("Search100kHitsFiltered", "Search100kHits"), ("Search100kHitsAllPass", "Search100kHits"),
                        ("SearchNoMatchFiltered", "SearchNoMatch"), ("SearchFiltersOnly", "Search1MHits")):
    r, c = real[filtered] / real[plain], cpu[filtered] / cpu[plain]
    print(f"  {filtered} / {plain} = {r:.3f} real, {c:.3f} cpu ({'ok' if r <= 1.2 else 'OVER'}: budget 1.2)")
    row(f"viewer core: {filtered} vs {plain}, 1M entries", f"{real[filtered]*1000:.1f} ms", f"{real[plain]*1000:.1f} ms",
        f"{r:.2f} (cpu {c:.2f})", "<= 1.2", "met" if r <= 1.2 else "MISSED")
PY

hyperfine --warmup 2 --runs "${RUNS:-10}" --style none --export-json "$work/qdx.json" \
  -n "qdx find _0" "$qdx find $catalog _0 >/dev/null" \
  -n "qdx find _0 --size +100k --newer 2090-01-01" "$qdx find $catalog _0 --size +100k --newer 2090-01-01 >/dev/null" \
  >/dev/null
python3 - "$work/qdx.json" <<'PY'
import sys
from bench_table import hyperfine_medians, row
med = hyperfine_medians(sys.argv[1])
for k, v in med.items():
    print(f"  {k:44s} median {v*1000:8.1f} ms")
names = list(med)
r = med[names[1]] / med[names[0]]
print(f"  qdx find filtered / plain = {r:.3f} ({'ok' if r <= 1.2 else 'OVER'}: budget 1.2)")
row("qdx find _0 with size and date filters vs without, 1M entries", f"{med[names[1]]*1000:.1f} ms",
    f"{med[names[0]]*1000:.1f} ms", f"{r:.2f}", "<= 1.2", "met" if r <= 1.2 else "MISSED")
PY
