#!/usr/bin/env bash
# The space map's and `qdx du`'s figures:
#   - the space map (space_map_bench, offscreen, 1280 x 800, medians in process) on a
#     generated 1,000,000-entry catalog: the top folder laid out and painted the first time
#     (target <= 150 ms), after a resize and after zooming into the smallest folder of at
#     least 100,000 entries (<= 50 ms each; a folder of 100,000 files of its own too), and
#     the extra memory of the view with the tree laid out (<= 24 bytes per entry);
#   - `qdx du FILE --depth 2` on a generated catalog of 10,000,000 entries against one
#     md5sum pass over it (hyperfine medians, warm cache; target <= 0.5) and its peak
#     resident set (/usr/bin/time, the largest of MEM_RUNS runs; target <= 32 MiB).
# Usage: scripts/bench-treemap.sh [DU_ENTRIES]     (default 10000000)
# Environment: TREEMAP_BUILD_DIR (default build/bench-treemap: a Release build with the
#              windows, configured and built here; the other benchmarks' build has none),
#              RUNS (default 10), TMPDIR (where the catalogs go; about 900 MB).
# Exit status: 0 targets met, 3 a target missed, other: the run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-rows.sh
du_entries=${1:-10000000}
build=${TREEMAP_BUILD_DIR:-build/bench-treemap}
runs=${RUNS:-10}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORRIN_BUILD_BENCH=ON -DQUORRIN_BUILD_GUI=ON \
    -DQUORRIN_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target qdx viewer_make_catalog space_map_bench >/dev/null
qdx=$(realpath "$build/qdx/qdx")
make=$(realpath "$build/bench/viewer/viewer_make_catalog")
bench=$(realpath "$build/bench/viewer_windows/space_map_bench")

work=$(mktemp -d "${TMPDIR:-/tmp}/quorrin-treemap.XXXXXX")
trap 'rm -rf "$work"' EXIT
missed=0
row() {  # row CASE MEASURED YARDSTICK RATIO TARGET VALUE OP LIMIT
  local v
  v=$(verdict "$6" "$7" "$8")
  [ "$v" = met ] || missed=1
  bench_row "$1" "$2" "$3" "$4" "$5" "$v"
}

"$make" "$work/1m.qdx" 1000000 >/dev/null
"$bench" "$work/1m.qdx" "$runs" 2>/dev/null >"$work/map.txt"
value() { awk -v k="$1" '$1 == k { print $2 }' "$work/map.txt"; }
echo "space map: $(value nodes) nodes for the top folder; zoomed folder: $(value zoom_entries) entries"
row "space map, 1M catalog, top folder laid out and painted, first" "$(value first) ms" "-" "-" "<= 150 ms" \
  "$(value first)" "<=" 150
row "space map, the same after a resize" "$(value resize) ms" "-" "-" "<= 50 ms" "$(value resize)" "<=" 50
row "space map, zoomed into a $(value zoom_entries)-entry folder" "$(value zoom) ms" "-" "-" "<= 50 ms" \
  "$(value zoom)" "<=" 50
row "space map, a folder of 100,000 files of its own" "$(value flat) ms" "-" "-" "<= 50 ms" "$(value flat)" "<=" 50
row "space map, extra memory with the 1M tree laid out" "$(value per_entry) B/entry" \
  "$(($(value memory) / 1024)) KiB" "-" "<= 24 B" "$(value per_entry)" "<=" 24
rm -f "$work/1m.qdx"

"$make" "$work/du.qdx" "$du_entries" >/dev/null
cat "$work/du.qdx" >/dev/null
hyperfine -N --warmup 1 --runs "$runs" --style none --export-json "$work/du.json" \
  -n md5sum "md5sum $work/du.qdx" \
  -n du "$qdx du $work/du.qdx --depth 2" >/dev/null
md5=$(median_ms "$work/du.json" md5sum)
du=$(median_ms "$work/du.json" du)
r=$(ratio "$du" "$md5")
label=$((du_entries / 1000000))M
row "qdx du --depth 2, $label catalog, vs md5sum" "$du ms" "$md5 ms" "$r" "<= 0.5" "$r" "<=" 0.5
kb=$(peak_kb "$qdx" du "$work/du.qdx" --depth 2)
row "qdx du --depth 2, $label catalog, peak RSS" "$((kb / 1024)) MiB" "-" "-" "<= 32 MiB" "$kb" "<=" 32768
[ "$missed" = 0 ] || exit 3
