#!/usr/bin/env bash
# The matching options' figures on a generated 1,000,000-entry catalog, each search
# against the plain search in the same run (medians of viewer_bench, in process):
#   - ignore case + width + kana together: budget 2x the plain search (no hit, 100,000 hits);
#   - romaji "shashin" (dictionary kept, as the viewer keeps it) and a regular expression:
#     budget 3x the plain search. The first romaji search, which reads the dictionary,
#     is printed too, against the same plain search.
# Usage: scripts/bench-matching.sh [BUILD_DIR]   (default build/bench-matching: configured
# and built here as Release when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-rows.sh
export PYTHONPATH=$PWD/scripts${PYTHONPATH:+:$PYTHONPATH}
build=${1:-${BUILD_DIR:-build/bench-matching}}
bench_build "$build" viewer_bench viewer_make_catalog
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
catalog=$work/catalog-1m.qdx
"$build/bench/viewer/viewer_make_catalog" "$catalog" 1000000 >/dev/null
QUORRIN_BENCH_CATALOG=$catalog "$build/bench/viewer/viewer_bench" --benchmark_filter='^Matching/' \
  --benchmark_repetitions="${REPS:-7}" --benchmark_report_aggregates_only=true --benchmark_format=json \
  --benchmark_out="$work/bench.json" --benchmark_out_format=json >/dev/null
python3 - "$work/bench.json" <<'PY'
import sys
from bench_table import benchmark_medians, row
med, cpu, _ = benchmark_medians(sys.argv[1], 1)
for k in med:
    print(f"  {k:20s} median {med[k]*1000:8.2f} ms real, {cpu[k]*1000:8.2f} ms CPU")
def ratio(case, base, budget):
    r, c = med[case] / med[base], cpu[case] / cpu[base]
    verdict = "ok" if r <= budget else "OVER"
    print(f"  {case} / {base} = {r:.2f} real, {c:.2f} CPU ({verdict}: budget {budget})")
    if budget != float("inf"):
        row(f"viewer core: {case} vs {base}, 1M names", f"{med[case]*1000:.1f} ms", f"{med[base]*1000:.1f} ms",
            f"{r:.2f} (cpu {c:.2f})", f"<= {budget:g}", "met" if r <= budget else "MISSED")
ratio("FoldingNoHit", "PlainNoHit", 2.0)
ratio("Folding100kHits", "Plain100kHits", 2.0)
ratio("RomajiShashin", "PlainShashin", 3.0)
ratio("RegexNoHit", "PlainNoHit", 3.0)
ratio("Regex100kHits", "Plain100kHits", 3.0)
print("  (not budgeted) ", end="")
ratio("RomajiShashinFirst", "PlainShashin", float("inf"))
print("  (not budgeted, a plain search with the same hits) ", end="")
ratio("RomajiShashin", "PlainShashinKanji", float("inf"))
PY
