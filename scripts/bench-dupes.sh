#!/usr/bin/env bash
# The figures of the duplicates and copies (scripts/bench.sh --library runs this after the
# library's):
#   - a generated library of CATALOGS catalogs with TOTAL entries in all (names as people give
#     them), about a third of the files on two to four catalogs (some renamed, some with
#     another write time), a quarter of the catalogs hashed; `qdx dupes --library` against
#     reading every catalog once (`qdx info` on each, as scripts/bench-library.sh measures
#     it) in the same run, `--across`, and `qdx copies` of a 1,000,000-entry catalog half
#     copied from the library; on all cores and on four (taskset); peak RSS per entry;
#   - a real folder tree of about 220,000 files (some GB of real bytes, one file in ten a copy
#     of another in another folder): `Brindlet /hash` and `qdx dupes` of its catalog, each
#     timed alone, against jdupes -r and rdfind -dryrun true on the tree, warm cache; and the
#     groups each finds.
# Generated data is kept in WORK_DIR between runs.
#
# Usage: scripts/bench-dupes.sh [CATALOGS [TOTAL]]   (default 200 catalogs, 20,000,000 entries)
# Environment: BUILD_DIR (default build/bench, a Release build without the windows, made
#   when missing), WORK_DIR (default $TMPDIR/quorrin-bench-dupes-CATALOGS-TOTAL),
#   RUNS (timed runs of each library case, default 5), TREE_FILES (default 220000; 0 leaves
#   the real tree out), TREE_RUNS (timed runs of each tree case, default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
export PYTHONPATH=$PWD/scripts${PYTHONPATH:+:$PYTHONPATH}
source scripts/bench-rows.sh
catalogs=${1:-200}
total=${2:-20000000}
each=$((total / catalogs))
build=${BUILD_DIR:-build/bench}
work=${WORK_DIR:-${TMPDIR:-/tmp}/quorrin-bench-dupes-$catalogs-$total}
runs=${RUNS:-5}
tree_files=${TREE_FILES:-220000}
tree_runs=${TREE_RUNS:-3}

# The yardsticks and the tools that time: installed only when absent.
missing=()
command -v jdupes >/dev/null 2>&1 || missing+=(jdupes)
command -v rdfind >/dev/null 2>&1 || missing+=(rdfind)
[ -x /usr/bin/time ] || missing+=(time)
command -v hyperfine >/dev/null 2>&1 || missing+=(hyperfine)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi
bench_build "$build" qdx Brindlet library_make_copies
qdx=$(realpath "$build/qdx/qdx")
brindlet=$(realpath "$build/savetool/Brindlet")
make=$(realpath "$build/bench/library/library_make_copies")
cores=$(nproc)
pin="0-$((cores < 4 ? cores - 1 : 3))"
pinned=$((cores < 4 ? cores : 4))

mkdir -p "$work"
work=$(realpath "$work")
if [ ! -f "$work/generated" ]; then
  rm -rf "$work/catalogs" "$work/subject.qdx"
  mkdir -p "$work/catalogs"
  echo "generating $catalogs catalogs of $each entries and a subject of 1,000,000 in $work ..."
  "$make" library "$work/catalogs" "$catalogs" "$each" "$work/subject.qdx" 1000000 >"$work/generated.tmp"
  mv "$work/generated.tmp" "$work/generated"
fi
cat "$work/generated"
entries=$(awk 'NR == 1 { print $1 }' "$work/generated")
export XDG_DATA_HOME=$work/data
rm -rf "$work/data"
"$qdx" library add "$work"/catalogs/*.qdx >/dev/null
echo "library: $catalogs catalogs, $entries entries ($(du -sb "$work/catalogs" | cut -f1) bytes of catalogs);" \
  "$cores cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
cat "$work"/catalogs/*.qdx "$work/subject.qdx" >/dev/null  # warm page cache for every case

read_all="for f in $work/catalogs/*.qdx; do $qdx info \$f; done"

# library_cases PREFIX: the cases taking turns RUNS times (a machine whose speed drifts
# slows them alike), medians of wall and processor time into PREFIX_* variables. PREFIX
# "pinned" runs every command on the four cores.
library_cases() {
  local prefix=$1 run=() t c i
  [ "$prefix" = pinned ] && run=(taskset -c "$pin")
  local reads=() read_cpus=() dupes=() dupes_cpus=() across=() copies=() copies_cpus=()
  for i in $(seq "$runs"); do
    read -r t c <<<"$(timed "${run[@]}" bash -c "$read_all")"
    reads+=("$t") read_cpus+=("$c")
    read -r t c <<<"$(timed "${run[@]}" "$qdx" dupes --library)"
    dupes+=("$t") dupes_cpus+=("$c")
    read -r t c <<<"$(timed "${run[@]}" "$qdx" dupes --library --across)"
    across+=("$t")
    read -r t c <<<"$(timed "${run[@]}" "$qdx" copies "$work/subject.qdx")"
    copies+=("$t") copies_cpus+=("$c")
  done
  echo "$prefix: reading all ${reads[*]} s; dupes ${dupes[*]} s; --across ${across[*]} s; copies ${copies[*]} s"
  printf -v "${prefix}_read" %s "$(median "${reads[@]}")"
  printf -v "${prefix}_read_cpu" %s "$(median "${read_cpus[@]}")"
  printf -v "${prefix}_dupes" %s "$(median "${dupes[@]}")"
  printf -v "${prefix}_dupes_cpu" %s "$(median "${dupes_cpus[@]}")"
  printf -v "${prefix}_across" %s "$(median "${across[@]}")"
  printf -v "${prefix}_copies" %s "$(median "${copies[@]}")"
  printf -v "${prefix}_copies_cpu" %s "$(median "${copies_cpus[@]}")"
}
library_cases all
library_cases pinned
rss_dupes=$(peak_kb "$qdx" dupes --library)
rss_copies=$(peak_kb "$qdx" copies "$work/subject.qdx")
# The counts (--summary's line is on standard error), against what was planted.
echo "planted: $(sed -n 2p "$work/generated" | sed "s/^planted //")"
echo "found:   $("$qdx" dupes --library --summary 2>&1 >/dev/null || true)"
echo "         --across: $("$qdx" dupes --library --across --summary 2>&1 >/dev/null || true)"
echo "subject: $(sed -n 1p "$work/generated" | sed 's/.*subject //')"
echo "found:   $("$qdx" copies "$work/subject.qdx" --summary 2>&1 >/dev/null || true)"

python3 - "$entries" "$cores" "$pin" "$rss_dupes" "$rss_copies" \
  "$all_read" "$all_read_cpu" "$all_dupes" "$all_dupes_cpu" "$all_across" "$all_copies" "$all_copies_cpu" \
  "$pinned_read" "$pinned_read_cpu" "$pinned_dupes" "$pinned_dupes_cpu" "$pinned_across" "$pinned_copies" "$pinned_copies_cpu" <<'PY'
import sys
import bench_table
a = sys.argv[1:]
entries, cores, pin = int(a[0]), a[1], a[2]
rss_dupes, rss_copies = int(a[3]) * 1024, int(a[4]) * 1024
sets = {"all": list(map(float, a[5:12])), "pinned": list(map(float, a[12:19]))}
def row(case, value, target, ok):
    print(f"| {case:<58} | {value:<44} | {target:<30} | {'-' if ok is None else 'ok' if ok else 'MISSED'} |")
    bench_table.row(f"dupes: {case}", value, "-", "-", target, "-" if ok is None else "met" if ok else "MISSED")
print(f"| {'case':<58} | {'measured':<44} | {'target':<30} | |")
print("|" + "-" * 60 + "|" + "-" * 46 + "|" + "-" * 32 + "|----|")
for name, label in (("all", f"all {cores} cores"), ("pinned", f"cores {pin}")):
    read, read_cpu, dupes, dupes_cpu, across, copies, copies_cpu = sets[name]
    row(f"qdx dupes --library, {label}", f"{dupes:.2f} s = {dupes / read:.2f}x reading all ({read:.2f} s)",
        "<= 3 s and <= 2x reading all", dupes <= 3 and dupes <= 2 * read)
    row(f"  (processor time: dupes / reading all, {label})",
        f"{dupes_cpu:.2f} s / {read_cpu:.2f} s = {dupes_cpu / read_cpu:.1f}x", "", None)
    row(f"qdx dupes --library --across, {label}", f"{across:.2f} s", "<= 1 s", across <= 1)
    row(f"qdx copies, 1M-entry catalog vs the library, {label}", f"{copies:.2f} s (processor {copies_cpu:.2f} s)",
        "<= 1 s", copies <= 1)
row("peak RSS of qdx dupes --library", f"{rss_dupes / 2**20:.0f} MiB = {rss_dupes / entries:.1f} B/entry",
    "<= 48 B/entry", rss_dupes / entries <= 48)
row("peak RSS of qdx copies", f"{rss_copies / 2**20:.0f} MiB", "-", None)
PY

[ "$tree_files" -gt 0 ] || exit 0

# The real tree: made once, kept; its catalog saved with /hash before the timing.
tree=$work/tree
if [ ! -f "$work/tree.made" ]; then
  rm -rf "$tree"
  echo "writing a tree of $tree_files files with planted copies in $tree ..."
  "$make" tree "$tree" "$tree_files" >"$work/tree.tmp"
  sync
  mv "$work/tree.tmp" "$work/tree.made"
fi
dev=$(df --output=source "$tree" | tail -1)
rot=$(cat "/sys/block/$(basename "$(readlink -f "$dev")" | sed 's/[0-9]*$//')/queue/rotational" 2>/dev/null || echo "?")
echo "tree: $(cat "$work/tree.made") on $(df --output=fstype "$tree" | tail -1) (rotational: $rot);" \
  "load $(cut -d' ' -f1-3 /proc/loadavg)"
find "$tree" -type f -print0 | xargs -0 cat >/dev/null  # warm cache, for every tool alike
catalog=$work/tree.qdx
save="env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $brindlet /hash /target $tree /saveto $catalog"
$save >/dev/null
runs=$tree_runs interleaved "$work/tree.json" "$tree_runs" \
  -n save "$save" \
  -n dupes "$qdx dupes $catalog" \
  -n jdupes "jdupes -r $tree" \
  -n rdfind "rdfind -dryrun true -outputname $work/rdfind.txt $tree"
save_ms=$(median_ms "$work/tree.json" save)
dupes_ms=$(median_ms "$work/tree.json" dupes)
jdupes_ms=$(median_ms "$work/tree.json" jdupes)
rdfind_ms=$(median_ms "$work/tree.json" rdfind)

# The groups each finds: content groups of the fully hashed catalog against the tools'.
qdx_summary=$("$qdx" dupes --by content --summary "$catalog" 2>&1 >/dev/null || true)
jdupes -r "$tree" >"$work/jdupes.txt" || true
jdupes_groups=$(awk '/^$/ { inside = 0; next } !inside { n++; inside = 1 } END { print n + 0 }' "$work/jdupes.txt")
jdupes_files=$(grep -c . "$work/jdupes.txt" || true)
rdfind -dryrun true -outputname "$work/rdfind.txt" "$tree" >/dev/null
rdfind_groups=$(grep -c '^DUPTYPE_FIRST_OCCURRENCE' "$work/rdfind.txt" || true)
rdfind_files=$(grep -c '^DUPTYPE_' "$work/rdfind.txt" || true)
echo "planted: $(sed 's/.*planted //' "$work/tree.made")"
echo "found:   $qdx_summary (--by content); jdupes: $jdupes_groups groups of $jdupes_files files;" \
  "rdfind: $rdfind_groups groups of $rdfind_files files"

python3 - "$save_ms" "$dupes_ms" "$jdupes_ms" "$rdfind_ms" <<'PY'
import sys
import bench_table
save, dupes, jdupes, rdfind = map(float, sys.argv[1:5])
def row(case, value, target, ok):
    print(f"| {case:<58} | {value:<44} | {target:<30} | {'-' if ok is None else 'ok' if ok else 'MISSED'} |")
    bench_table.row(f"dupes: {case}", value, "-", "-", target, "-" if ok is None else "met" if ok else "MISSED")
print(f"| {'case':<58} | {'measured':<44} | {'target':<30} | |")
print("|" + "-" * 60 + "|" + "-" * 46 + "|" + "-" * 32 + "|----|")
row("real tree: Brindlet /hash (scan, hashes, catalog)", f"{save:.0f} ms", "-", None)
row("real tree: qdx dupes of its catalog vs jdupes -r", f"{dupes:.0f} ms vs {jdupes:.0f} ms = {dupes / jdupes:.3f}x",
    "<= 0.05x", dupes <= 0.05 * jdupes)
row("real tree: qdx dupes of its catalog vs rdfind", f"{dupes:.0f} ms vs {rdfind:.0f} ms = {dupes / rdfind:.3f}x",
    "<= 0.05x", dupes <= 0.05 * rdfind)
row("real tree: Brindlet /hash + qdx dupes vs jdupes -r", f"{save + dupes:.0f} ms = {(save + dupes) / jdupes:.2f}x",
    "-", None)
PY
