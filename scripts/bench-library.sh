#!/usr/bin/env bash
# The library's figures (scripts/bench.sh --library runs this): a generated library of
# CATALOGS catalogs with TOTAL entries in all (names as people give them: a quarter
# Japanese, median 23 characters), searched with `qdx find --library` against plocate over
# the same names, built in the same run as the yardstick.
#
# Usage: scripts/bench-library.sh [CATALOGS [TOTAL]]   (default 200 catalogs, 20,000,000 entries)
# Environment: BUILD_DIR (default build/bench, a Release build without the windows,
#   configured and built when missing, as the other benchmarks' builds),
#   WORK_DIR (default $TMPDIR/quorrin-bench-library-CATALOGS-TOTAL; the generated catalogs
#   are kept there between runs), RUNS (hyperfine runs per search, default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
export PYTHONPATH=$PWD/scripts${PYTHONPATH:+:$PYTHONPATH}
source scripts/bench-rows.sh
catalogs=${1:-200}
total=${2:-20000000}
each=$((total / catalogs))
build=${BUILD_DIR:-build/bench}
work=${WORK_DIR:-${TMPDIR:-/tmp}/quorrin-bench-library-$catalogs-$total}
runs=${RUNS:-20}

# The yardstick and the tools that time: installed only when absent.
missing=()
command -v plocate-build >/dev/null 2>&1 || [ -x /usr/sbin/plocate-build ] || missing+=(plocate)
[ -x /usr/bin/time ] || missing+=(time)
command -v hyperfine >/dev/null 2>&1 || missing+=(hyperfine)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi
plocate_build=$(command -v plocate-build || echo /usr/sbin/plocate-build)
bench_build "$build" qdx library_make_catalogs
qdx=$(realpath "$build/qdx/qdx")
make=$(realpath "$build/bench/library/library_make_catalogs")

mkdir -p "$work"
work=$(realpath "$work")
if [ ! -f "$work/generated" ]; then
  rm -rf "$work/catalogs" "$work/names.txt"
  mkdir -p "$work/catalogs"
  echo "generating $catalogs catalogs of $each entries in $work ..."
  "$make" "$work/catalogs" "$catalogs" "$each" 1 "$work/names.txt" | tee "$work/generated"
fi
entries=$(awk '{print $1}' "$work/generated")
export XDG_DATA_HOME=$work/data
rm -rf "$work/data"
"$qdx" library add "$work"/catalogs/*.qdx
index=$work/data/quorrin/index

ms() { python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results']; print(' '.join('%.1f' % (x['median']*1000) for x in r))" "$1"; }
# One timed run of a command, in seconds.
once() { local t0=$EPOCHREALTIME; "$@" >/dev/null 2>&1 || true; python3 -c "print('%.3f' % ($EPOCHREALTIME - $t0))"; }

echo "library: $catalogs catalogs, $entries entries ($(du -sb "$work/catalogs" | cut -f1) bytes of catalogs)"
cat "$work"/catalogs/*.qdx >/dev/null  # warm page cache for every case

# Building the whole index against reading every catalog once, the two taking turns three
# times (medians): one pair of runs alone moves by a third with the machine's drift.
reads=() read_cpus=() builds=() build_cpus=()
for _ in 1 2 3; do
  read -r t c <<<"$(timed bash -c "for f in $work/catalogs/*.qdx; do $qdx info \$f; done")"
  reads+=("$t") read_cpus+=("$c")
  read -r t c <<<"$(timed "$qdx" library reindex --all)"
  builds+=("$t") build_cpus+=("$c")
done
read_all=$(median "${reads[@]}") read_all_cpu=$(median "${read_cpus[@]}")
build_index=$(median "${builds[@]}") build_cpu=$(median "${build_cpus[@]}")
echo "reading all: ${reads[*]} s; building the index: ${builds[*]} s"
index_bytes=$(du -sb "$index" | cut -f1)

# plocate over the same names.
plocate_time=$(once "$plocate_build" -p -l no "$work/names.txt" "$work/plocate.db")
plocate_bytes=$(stat -c %s "$work/plocate.db")

# A selective pattern: the first of these with 10 to 100 hits.
selective=""
for p in 議事録_大阪_完成版 Quarterly_wedding_Kyoto beach-setup-chapter 紅葉_温泉_家族 concert_manual_Tokyo \
         driver-sample-wedding 花見-下書き-名簿 review_beach_release; do
  n=$("$qdx" find --library "$p" | wc -l || true)
  if [ "$n" -ge 10 ] && [ "$n" -le 100 ]; then selective=$p; hits=$n; break; fi
done
[ -n "$selective" ] || { selective=議事録_大阪_完成版; hits=$("$qdx" find --library "$selective" | wc -l || true); }
nohit=zqxjvkw
broad=.jpg

hyperfine -N -i --warmup 3 --runs "$runs" --style none --export-json "$work/search.json" \
  "$qdx find --library $selective" "plocate -d $work/plocate.db $selective" \
  "$qdx find --library $nohit" "plocate -d $work/plocate.db $nohit" >/dev/null
hyperfine -i --warmup 3 --runs "$runs" --style none --export-json "$work/broad.json" \
  "$qdx find --library $broad | head -n 1000 >/dev/null" \
  "plocate -d $work/plocate.db $broad | head -n 1000 >/dev/null" >/dev/null
read -r sel_q sel_p nohit_q nohit_p <<<"$(ms "$work/search.json")"
read -r broad_q broad_p <<<"$(ms "$work/broad.json")"

# What the index narrows beyond the plain text: an expression (the selective pattern with its
# last word one of two), any case against plocate's, a search by filters alone, and romaji
# against the kanji it reads as (both printing every hit).
# -i on letters: the first pattern in Latin letters with 10 to 100 hits (kanji have no case).
cased=""
for p in Quarterly_wedding_Kyoto beach-setup-chapter concert_manual_Tokyo driver-sample-wedding review_beach_release; do
  n=$("$qdx" find --library "$p" | wc -l || true)
  if [ "$n" -ge 10 ] && [ "$n" -le 100 ]; then cased=$p; break; fi
done
[ -n "$cased" ] || cased=concert_manual_Tokyo
regex_sel=$(python3 -c "import re, sys; h, s, t = re.split(r'([_ -])(?=[^_ -]*$)', sys.argv[1]); print(f'{h}{s}(?:{t}|下書き)')" "$selective")
hyperfine -N -i --warmup 3 --runs "$runs" --style none --export-json "$work/narrow.json" \
  "$qdx find --library --regex $regex_sel" \
  "$qdx find --library -i $cased" "plocate -i -d $work/plocate.db $cased" \
  "$qdx find --library --ext mkv --size +1G" >/dev/null
hyperfine -i --warmup 2 --runs 10 --style none --export-json "$work/romaji.json" \
  "$qdx find --library --romaji shashin >/dev/null" "$qdx find --library 写真 >/dev/null" >/dev/null
read -r regex_q icase_q icase_p filter_q <<<"$(ms "$work/narrow.json")"
read -r romaji_q kanji_q <<<"$(ms "$work/romaji.json")"

# Re-indexing after one 100k-entry catalog is replaced (by another generated one).
mkdir -p "$work/swap"
[ -f "$work/swap/disk000.qdx" ] || "$make" "$work/swap" 1 100000 999999 >/dev/null
target=$work/catalogs/disk007.qdx
cp "$target" "$work/swap/original.qdx"
cp "$work/swap/disk000.qdx" "$target"
"$qdx" library reindex >/dev/null 2>&1 || true   # the list's counts; the part is rebuilt here
cp "$work/swap/original.qdx" "$target"
reindex_one=$(once "$qdx" library reindex)

# || true: a small library may have no hit, and find then ends with status 1.
rss_sel=$(/usr/bin/time -f %M "$qdx" find --library "$selective" 2>&1 >/dev/null | tail -1 || true)
rss_broad=$(/usr/bin/time -f %M "$qdx" find --library "$broad" 2>&1 >/dev/null | tail -1 || true)
rss_scan=$(/usr/bin/time -f %M "$qdx" find --library z 2>&1 >/dev/null | tail -1 || true)
scan=$(once "$qdx" find --library z)
# The same one-letter pattern on four pinned cores (fewer when the machine has fewer), both
# tools printing every hit.
pin="0-$(($(nproc) < 4 ? $(nproc) - 1 : 3))"
hyperfine -i --warmup 1 --runs 5 --style none --export-json "$work/short.json" \
  "taskset -c $pin $qdx find --library z >/dev/null" "taskset -c $pin plocate -d $work/plocate.db z >/dev/null" >/dev/null
read -r short_q short_p <<<"$(ms "$work/short.json")"

python3 - "$entries" "$sel_q" "$sel_p" "$nohit_q" "$nohit_p" "$broad_q" "$broad_p" "$index_bytes" "$plocate_bytes" \
  "$build_index" "$read_all" "$plocate_time" "$reindex_one" "$rss_sel" "$rss_broad" "$rss_scan" "$selective" "$hits" "$scan" "$read_all_cpu" "$build_cpu" "$(nproc)" "$short_q" "$short_p" "$pin" \
  "$regex_sel" "$regex_q" "$icase_q" "$icase_p" "$filter_q" "$romaji_q" "$kanji_q" "$cased" <<'PY'
import sys
import bench_table
a = sys.argv[1:]
entries = int(a[0]); sel_q, sel_p, nohit_q, nohit_p, broad_q, broad_p = map(float, a[1:7])
index_bytes, plocate_bytes = int(a[7]), int(a[8])
build, read_all, plocate_time, reindex_one = map(float, a[9:13])
rss_sel, rss_broad, rss_scan = (int(x) / 1024 for x in a[13:16])
selective, hits, scan = a[16], a[17], float(a[18])
read_all_cpu, build_cpu, cores = float(a[19]), float(a[20]), a[21]
short_q, short_p, pin = float(a[22]), float(a[23]), a[24]
regex_sel = a[25]
regex_q, icase_q, icase_p, filter_q, romaji_q, kanji_q = map(float, a[26:32])
cased = a[32]
def row(case, value, target, ok):
    print(f"| {case:<52} | {value:<34} | {target:<26} | {'ok' if ok else 'MISSED'} |")
    bench_table.row(f"library: {case}", value, "-", "-", target, "met" if ok else "MISSED")
print(f"\nselective pattern: {selective} ({hits} hits); plocate built in {plocate_time:.1f} s;")
print(f"a one-letter pattern (no trigram: every block of the index read) took {scan:.2f} s")
print(f"| {'case':<52} | {'quorrin (plocate)':<34} | {'target':<26} | |")
print("|" + "-" * 54 + "|" + "-" * 36 + "|" + "-" * 28 + "|----|")
row("selective search, cold process, warm cache", f"{sel_q:.1f} ms ({sel_p:.1f} ms, {sel_q/sel_p:.1f}x)",
    "<= 50 ms and <= 3x plocate", sel_q <= 50 and sel_q <= 3 * sel_p)
row(f"one-letter pattern, every hit printed, cores {pin}", f"{short_q:.0f} ms ({short_p:.0f} ms, {short_q/short_p:.2f}x)",
    "<= 0.5x plocate", short_q <= 0.5 * short_p)
row("search with no hit", f"{nohit_q:.1f} ms ({nohit_p:.1f} ms)", "<= 20 ms", nohit_q <= 20)
row("first 1,000 hits of a broad pattern printed", f"{broad_q:.1f} ms ({broad_p:.1f} ms)", "<= 100 ms", broad_q <= 100)
row(f"expression --regex {regex_sel}", f"{regex_q:.1f} ms", "<= 50 ms", regex_q <= 50)
row(f"-i {cased}", f"{icase_q:.1f} ms ({icase_p:.1f} ms, {icase_q/icase_p:.1f}x)",
    "<= 3x plocate -i", icase_q <= 3 * icase_p)
row("--ext mkv --size +1G, no name", f"{filter_q:.1f} ms", "<= 100 ms", filter_q <= 100)
row("--romaji shashin against 写真, every hit printed", f"{romaji_q:.0f} ms ({kanji_q:.0f} ms, {romaji_q/kanji_q:.2f}x)",
    "<= 2x the kanji", romaji_q <= 2 * kanji_q)
row("index size on disk", f"{index_bytes/entries:.1f} B/entry ({plocate_bytes/entries:.1f})", "<= 12 B/entry",
    index_bytes / entries <= 12)
row("build the whole index", f"{build:.2f} s = {build/read_all:.2f}x reading all ({read_all:.2f} s)",
    "<= 2x reading all", build <= 2 * read_all)
print(f"| {'  (processor time: build / reading all, ' + cores + ' cores)':<52} | {build_cpu:.2f} s / {read_all_cpu:.2f} s = {build_cpu/read_all_cpu:.1f}x{'':<10} | {'':<26} |    |")
row("re-index after replacing one 100k catalog", f"{reindex_one:.3f} s", "<= 0.5 s", reindex_one <= 0.5)
row("peak RSS of a search (selective / broad / scan)", f"{rss_sel:.1f} / {rss_broad:.1f} / {rss_scan:.1f} MiB",
    "<= 64 MiB", max(rss_sel, rss_broad) <= 64)
PY
