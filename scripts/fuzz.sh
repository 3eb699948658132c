#!/usr/bin/env bash
# Fuzzes the catalog reader, the streaming readers (against the tree reader), the
# extension block's decoder and the reader of the name index's parts, each for a fixed time. Builds nothing: run after
#   cmake --preset fuzz && cmake --build --preset fuzz
# Usage: scripts/fuzz.sh SECONDS [catalog|stream|block|index]...   (default: all, SECONDS each)
#
# A run FAILS (non-zero exit, reproducer saved under build/fuzz/fuzz/artifacts/,
# stream-artifacts/, block-artifacts/ or index-artifacts/) when a reader crashes, trips ASan or UBSan, lets an exception out (the
# catalog reader: one other than the end-of-file error), breaks an invariant the target
# checks, or:
#   - takes more than 10 s on one input (-timeout): a hang; an honest load of the largest
#     input takes milliseconds even under the sanitizers;
#   - asks for a single block over 64 MiB (-malloc_limit_mb) or lets the process grow past
#     1 GiB (-rss_limit_mb): an allocation sized by a count the data cannot back (the target
#     itself is stricter still: see fuzz/CatalogReaderFuzzer.cpp).
# Inputs are capped at 256 KiB (-max_len): enough for thousands of records and ~3,800
# levels of nesting, small enough to run thousands of inputs a second.
# Saved reproducers of earlier findings of the catalog readers (fuzz/regressions/) are run
# first, every time.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: scripts/fuzz.sh SECONDS [catalog|stream|index]...}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(catalog stream block index)
build=${FUZZ_BUILD_DIR:-build/fuzz}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# fuzz NAME FUZZER SEEDS CORPUS ARTIFACTS [MORE INPUTS...]
fuzz() {
  local name=$1 fuzzer=$2 seeds=$3 corpus=$4 artifacts=$5
  shift 5
  if [ ! -x "$fuzzer" ] || [ ! -d "$seeds" ]; then
    echo "fuzz.sh: $fuzzer or $seeds missing; build first: cmake --preset fuzz && cmake --build --preset fuzz" >&2
    exit 2
  fi
  mkdir -p "$corpus" "$artifacts"   # the corpus grows from run to run
  echo "fuzz.sh: $name, ${seconds}s, corpus $corpus"
  local status=0
  "$fuzzer" \
    -max_total_time="$seconds" \
    -max_len=262144 \
    -timeout=10 \
    -rss_limit_mb=1024 \
    -malloc_limit_mb=64 \
    -print_final_stats=1 \
    -artifact_prefix="$artifacts" \
    "$corpus" "$seeds" "$@" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "fuzz.sh: $name FAILED (status $status); reproducer(s):" >&2
    ls -l "$artifacts" >&2 || true
    echo "fuzz.sh: replay one with: $fuzzer FILE" >&2
    exit "$status"
  fi
  echo "fuzz.sh: $name: no finding in ${seconds}s"
}

regressions=()
[ -d fuzz/regressions ] && regressions=(fuzz/regressions)
for target in "${targets[@]}"; do
  case $target in
    catalog)
      fuzz "catalog reader" "$build/fuzz/catalog_reader_fuzzer" "$build/fuzz/seeds" \
        "$build/fuzz/corpus" "$build/fuzz/artifacts/" "${regressions[@]}"
      ;;
    stream)
      fuzz "streaming readers" "$build/fuzz/catalog_stream_fuzzer" "$build/fuzz/seeds" \
        "$build/fuzz/stream-corpus" "$build/fuzz/stream-artifacts/" "${regressions[@]}"
      ;;
    block)
      fuzz "extension block" "$build/fuzz/extension_block_fuzzer" "$build/fuzz/seeds" \
        "$build/fuzz/block-corpus" "$build/fuzz/block-artifacts/" "${regressions[@]}"
      ;;
    index)
      fuzz "index part reader" "$build/fuzz/index_part_fuzzer" "$build/fuzz/index-seeds" \
        "$build/fuzz/index-corpus" "$build/fuzz/index-artifacts/"
      ;;
    *)
      echo "fuzz.sh: unknown target $target (catalog, stream, block or index)" >&2
      exit 2
      ;;
  esac
done
