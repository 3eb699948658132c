#!/usr/bin/env bash
# The project's figures in one table. Each case runs against its yardstick in the same
# hyperfine run (warm cache, medians), so the ratios hold on a noisy machine better than
# the times do; peak memory is /usr/bin/time's maximum resident set.
#
#   save      Brindlet on a generated tree of 220,000 entries against a one-thread C walk
#             (bench/foldertree/CWalk.cpp: openat, getdents64, fstatat) and find -printf;
#             all cores against -threads 1, also with another process spinning on one core;
#             the commands take turns in five rounds (a save's run is long enough for
#             the machine's speed to drift between one command's runs and the next's)
#   read      qdx info and qdx find (every entry a hit, and a selective pattern) against one
#             md5sum pass over a generated catalog of 1,000,000 entries (and 10,000,000 with
#             --large); the viewer core's load and search (bench/viewer/SearchCatalog.cpp);
#             plocate over the same names, when it is installed
#   compare, filters, matching, hash, treemap, library
#             the scripts of those features (scripts/bench-*.sh), when present; the
#             library's only with --library (it generates 20 million names); the
#             treemap's builds its own release with the windows (build/bench-treemap)
#   dupes     qdx dupes and copies over a generated library with planted duplicates, and a
#             real tree's catalog against jdupes and rdfind (scripts/bench-dupes.sh); only
#             with --library, after the library's
#
# Usage: scripts/bench.sh [--large] [--library] [--only SECTION]...
# Environment: BUILD_DIR (default build/bench: a Release build without the windows, made
#              here), RUNS (default 10), TMPDIR (where trees and catalogs go; needs about
#              2 GB with --large).
# Exit status: 0 every target met, 3 a target missed, other: the run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bench-rows.sh

large=0
library=0
only=()
while [ $# -gt 0 ]; do
  case $1 in
    --large) large=1 ;;
    --library) library=1 ;;
    --only) only+=("$2"); shift ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
wanted() {  # wanted SECTION: whether the section runs
  [ ${#only[@]} -eq 0 ] && return 0
  local s
  for s in "${only[@]}"; do [ "$s" = "$1" ] && return 0; done
  return 1
}
command -v hyperfine >/dev/null || { echo "bench.sh needs hyperfine (scripts/setup.sh installs it)" >&2; exit 2; }

build=${BUILD_DIR:-build/bench}
export BUILD_DIR=$build  # the feature scripts build there too
runs=${RUNS:-10}
bench_build "$build" Brindlet gen_tree c_walk c_walk_parallel qdx viewer_make_catalog search_catalog
brindlet=$(realpath "$build/savetool/Brindlet")
gen=$(realpath "$build/bench/foldertree/gen_tree")
cwalk=$(realpath "$build/bench/foldertree/c_walk")
pwalk=$(realpath "$build/bench/foldertree/c_walk_parallel")
qdx=$(realpath "$build/qdx/qdx")
make=$(realpath "$build/bench/viewer/viewer_make_catalog")
search=$(realpath "$build/bench/viewer/search_catalog")

work=$(mktemp -d "${TMPDIR:-/tmp}/quorrin-bench.XXXXXX")
busy=
cleanup() {
  [ -n "$busy" ] && kill "$busy" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export BENCH_TABLE=$work/table.tsv
: >"$BENCH_TABLE"
cores=$(nproc)
machine="$(date -u +%Y-%m-%d), $cores cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo),"
machine+=" $(. /etc/os-release && echo "$PRETTY_NAME"), Linux $(uname -r), $(df --output=fstype "$work" | tail -1)"
echo "machine: $machine"

# Brindlet without a display: the terminal mode, whatever the session has.
save() { echo "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $brindlet $* /target $work/tree /saveto $work/out.qdx"; }

if wanted save; then
  echo "== save"
  made=$("$gen" folder "$work/tree" 220000)
  echo "tree: $made entries"
  interleaved "$work/save.json" 5 \
    -n walk "$cwalk $work/tree" \
    -n find "find $work/tree -printf '%y %s %T@ %A@ %C@ %m %p\n'" \
    -n all "$(save)" \
    -n one "$(save /threads 1)"
  walk=$(median_ms "$work/save.json" walk)
  all=$(median_ms "$work/save.json" all)
  one=$(median_ms "$work/save.json" one)
  find=$(median_ms "$work/save.json" find)
  r=$(ratio "$all" "$walk")
  bench_row "save 220k entries, all cores ($cores) vs one-thread C walk" "$all ms" "$walk ms" "$r" "<= 0.65" "$(verdict "$r" "<=" 0.65)"
  r=$(ratio "$one" "$walk")
  bench_row "save 220k entries, -threads 1 vs C walk" "$one ms" "$walk ms" "$r" "<= 1.05" "$(verdict "$r" "<=" 1.05)"
  r=$(ratio "$all" "$find")
  bench_row "save 220k entries, all cores vs find -printf" "$all ms" "$find ms" "$r" "-" "-"
  # Another process spinning on one core meanwhile.
  (while :; do :; done) &
  busy=$!
  interleaved "$work/busy.json" 5 -n all "$(save)" -n one "$(save /threads 1)"
  kill "$busy"
  wait "$busy" 2>/dev/null || true
  busy=
  all=$(median_ms "$work/busy.json" all)
  one=$(median_ms "$work/busy.json" one)
  r=$(ratio "$all" "$one")
  bench_row "save 220k, one core busy: all cores vs -threads 1" "$all ms" "$one ms" "$r" "<= 1.10" "$(verdict "$r" "<=" 1.10)"
  # The default thread count on 2, 4 and all cores, against the parallel C walk on the same
  # cores and against the best -threads N tried there.
  for pin in 2 4 "$cores"; do
    [ "$pin" -le "$cores" ] || continue
    [ "$pin" = "$cores" ] && [ "$pin" -le 4 ] && continue
    cpus="0-$((pin - 1))"
    tries=("$pin")
    [ "$pin" -gt 8 ] && tries+=(8 $((pin * 3 / 4)))
    args=(-n default "taskset -c $cpus $(save)" -n pwalk "taskset -c $cpus $pwalk $pin $work/tree")
    for n in "${tries[@]}"; do args+=(-n "t$n" "taskset -c $cpus $(save /threads "$n")"); done
    interleaved "$work/pin.json" 5 "${args[@]}"
    default=$(median_ms "$work/pin.json" default)
    pw=$(median_ms "$work/pin.json" pwalk)
    best=
    for n in "${tries[@]}"; do
      t=$(median_ms "$work/pin.json" "t$n")
      if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; bestn=$n; fi
    done
    r=$(ratio "$default" "$pw")
    bench_row "save 220k, default threads on $pin cores vs parallel C walk ($pin threads)" "$default ms" "$pw ms" "$r" "<= 1.15" "$(verdict "$r" "<=" 1.15)"
    r=$(ratio "$default" "$best")
    bench_row "save 220k, default threads on $pin cores vs best -threads ($bestn)" "$default ms" "$best ms" "$r" "<= 1.05" "$(verdict "$r" "<=" 1.05)"
  done
  rm -rf "$work/tree" "$work/out.qdx"
fi

# pinned_search_rows CATALOG LABEL ENTRIES FEW: the viewer core's search of one catalog on
# four pinned cores and on every core (its walk takes the processors the process may use),
# a pattern without hits and the selective one, against plocate over the same names
# ($work/plocate.db) on the same cores. The search's figure is the median of $runs searches
# over one loaded tree (timed inside), plocate's the median of its runs.
pinned_search_rows() {
  local catalog=$1 label=$2 entries=$3 few=$4 none=qqqqqqqq
  local sets=("0-3" "0-$((cores - 1))") cpus what pattern line ms pl r target verdict_text
  [ "$cores" -lt 4 ] && sets=("0-$((cores - 1))")
  for cpus in "${sets[@]}"; do
    taskset -c "$cpus" hyperfine -N -i --warmup 2 --runs "$runs" --style none --export-json "$work/pin-plocate.json" \
      -n none "plocate -d $work/plocate.db $none" -n few "plocate -d $work/plocate.db $few" >/dev/null || true
    for what in none few; do
      pattern=$([ "$what" = none ] && echo "$none" || echo "$few")
      line=$(taskset -c "$cpus" "$search" "$catalog" "$pattern" "$runs")
      ms=$(awk '{ print $6 }' <<<"$line")
      pl=$(median_ms "$work/pin-plocate.json" "$what")
      r=$(ratio "$ms" "$pl")
      target="-"
      verdict_text="-"
      # The targets hold for the large catalog on four cores.
      if [ "$cpus" = 0-3 ] && [ "$entries" -ge 10000000 ]; then
        target="<= 6, <= 20 ms"
        verdict_text=$([ "$(verdict "$r" "<=" 6)" = met ] && [ "$(verdict "$ms" "<=" 20)" = met ] && echo met || echo MISSED)
      fi
      bench_row "viewer core: search ($([ "$what" = none ] && echo "no hit" || echo "$few")), $label names, cores $cpus, vs plocate" \
        "$ms ms" "$pl ms" "$r" "$target" "$verdict_text"
    done
  done
}

# read ENTRIES LABEL: the reading cases on a generated catalog of that many entries.
read_cases() {
  local entries=$1 label=$2 catalog=$work/catalog-$2.qdx
  echo "== read ($label entries)"
  "$make" "$catalog" "$entries" >/dev/null
  local size
  size=$(stat -c %s "$catalog")
  echo "catalog: $entries entries, $size bytes"
  cat "$catalog" >/dev/null
  # A pattern of a few hits: one file number, whatever the size.
  local few=_784213
  hyperfine -N --warmup 2 --runs "$runs" --style none --export-json "$work/read.json" \
    -n md5sum "md5sum $catalog" \
    -n info "$qdx info $catalog" \
    -n all "$qdx find $catalog *" \
    -n few "$qdx find $catalog $few" >/dev/null
  local md5 info all few_ms r
  md5=$(median_ms "$work/read.json" md5sum)
  info=$(median_ms "$work/read.json" info)
  all=$(median_ms "$work/read.json" all)
  few_ms=$(median_ms "$work/read.json" few)
  local hits
  hits=$("$qdx" find "$catalog" '*' | wc -l)
  r=$(ratio "$info" "$md5")
  bench_row "qdx info, $label catalog, vs md5sum" "$info ms" "$md5 ms" "$r" "<= 0.35" "$(verdict "$r" "<=" 0.35)"
  local kb
  kb=$(peak_kb "$qdx" info "$catalog")
  bench_row "qdx info, $label catalog, peak RSS" "$((kb / 1024)) MiB" "-" "-" "<= 32 MiB" "$(verdict "$kb" "<=" 32768)"
  r=$(ratio "$all" "$md5")
  bench_row "qdx find with $hits hits, $label catalog, vs md5sum" "$all ms" "$md5 ms" "$r" "<= 1.0" "$(verdict "$r" "<=" 1.0)"
  kb=$(peak_kb "$qdx" find "$catalog" '*')
  bench_row "qdx find with $hits hits, $label catalog, peak RSS" "$((kb / 1024)) MiB" "-" "-" "<= 32 MiB" "$(verdict "$kb" "<=" 32768)"
  r=$(ratio "$few_ms" "$md5")
  bench_row "qdx find, few hits ($few), $label catalog, vs md5sum" "$few_ms ms" "$md5 ms" "$r" "-" "-"

  # The viewer core: load, then one search (timed inside); peak memory of the process.
  local line none_line search_ms list_bytes load_ms
  line=$("$search" "$catalog" '*')
  search_ms=$(awk '{ print $6 }' <<<"$line")
  list_bytes=$(awk '{ print $8 }' <<<"$line")
  load_ms=$(awk '{ print $4 }' <<<"$line")
  local peak_all peak_none
  peak_all=$(peak_kb "$search" "$catalog" '*')
  peak_none=$(peak_kb "$search" "$catalog" qqqqqqqq)
  none_line=$("$search" "$catalog" qqqqqqqq)
  local per_hit
  per_hit=$(awk -v a="$peak_all" -v n="$peak_none" -v h="$hits" 'BEGIN { printf "%.0f", (a - n) * 1024 / h }')
  bench_row "viewer core: search with $hits hits, $label catalog" "$search_ms ms" "load $load_ms ms" "-" \
    "$([ "$entries" -ge 10000000 ] && echo "<= 3000 ms" || echo "<= 300 ms")" \
    "$(verdict "$search_ms" "<=" "$([ "$entries" -ge 10000000 ] && echo 3000 || echo 300)")"
  bench_row "viewer core: memory per hit (list; peak over a no-hit search)" \
    "$((list_bytes / hits)) B; $per_hit B" "-" "-" "<= 40 B" "$(verdict "$per_hit" "<=" 40)"
  r=$(ratio "$((peak_all * 1024))" "$size")
  bench_row "viewer core: peak RSS with $hits hits vs catalog size" "$((peak_all / 1024)) MiB" \
    "$((size / 1048576)) MiB" "$r" "<= 1.6" "$(verdict "$r" "<=" 1.6)"
  local no_hit_ms
  no_hit_ms=$(awk '{ print $6 }' <<<"$none_line")
  if command -v plocate >/dev/null && { command -v plocate-build >/dev/null || [ -x /usr/sbin/plocate-build ]; }; then
    local pbuild
    pbuild=$(command -v plocate-build || echo /usr/sbin/plocate-build)
    "$qdx" files "$catalog" | tr '\\' '/' >"$work/names.txt"
    "$pbuild" -p -l no "$work/names.txt" "$work/plocate.db"
    hyperfine -N --warmup 2 --runs "$runs" --style none --export-json "$work/plocate.json" \
      -n plocate "plocate -d $work/plocate.db $few" >/dev/null || true
    local pl
    pl=$(median_ms "$work/plocate.json" plocate)
    local sel_line sel_ms
    sel_line=$("$search" "$catalog" "$few")
    sel_ms=$(awk '{ print $6 }' <<<"$sel_line")
    r=$(ratio "$sel_ms" "$pl")
    bench_row "viewer core: selective search ($few), $label names, vs plocate" "$sel_ms ms" "$pl ms" "$r" "~1 or less" "-"
    pinned_search_rows "$catalog" "$label" "$entries" "$few"
    rm -f "$work/names.txt" "$work/plocate.db"
  else
    bench_row "viewer core: search with no hit, $label catalog" "$no_hit_ms ms" "(plocate not installed)" "-" "-" "-"
  fi
  rm -f "$catalog"
}

if wanted read; then
  read_cases 1000000 1M
  [ "$large" = 1 ] && read_cases 10000000 10M
fi

# The features' own scripts, each adding its rows.
for feature in diff filters matching hash treemap; do
  script=scripts/bench-$feature.sh
  if [ -f "$script" ] && wanted "$feature"; then
    echo "== $feature"
    bash "$script" || true
  fi
done
if [ "$library" = 1 ] && [ -f scripts/bench-library.sh ] && wanted library; then
  echo "== library"
  bash scripts/bench-library.sh || true
fi
if [ "$library" = 1 ] && [ -f scripts/bench-dupes.sh ] && wanted dupes; then
  echo "== dupes"
  bash scripts/bench-dupes.sh || true
fi

echo
echo "machine: $machine"
python3 - "$BENCH_TABLE" <<'PY'
import sys
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1]) if line.strip()]
head = ["case", "measured", "yardstick", "ratio", "target", ""]
widths = [max(len(r[i]) for r in rows + [head]) for i in range(6)]
def show(r):
    print("| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |")
show(head)
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in rows:
    show(r)
missed = sum(1 for r in rows if r[5] == "MISSED")
print(f"\n{len(rows)} rows, {missed} targets missed")
sys.exit(3 if missed else 0)
PY
