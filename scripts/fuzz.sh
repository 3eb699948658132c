#!/usr/bin/env bash
# Fuzzes the structure-file reader for a fixed time. Builds nothing: run after
#   cmake --preset fuzz && cmake --build --preset fuzz
# Usage: scripts/fuzz.sh SECONDS
#
# A run FAILS (non-zero exit, reproducer saved under build/fuzz/fuzz/artifacts/) when the
# reader crashes, trips ASan or UBSan, lets an exception other than the end-of-file error
# out, breaks an invariant the target checks, or:
#   - takes more than 10 s on one input (-timeout): a hang; an honest load of the largest
#     input takes milliseconds even under the sanitizers;
#   - asks for a single block over 64 MiB (-malloc_limit_mb) or lets the process grow past
#     1 GiB (-rss_limit_mb): an allocation sized by a count the data cannot back (the target
#     itself is stricter still: see fuzz/StructureReaderFuzzer.cpp).
# Inputs are capped at 256 KiB (-max_len): enough for thousands of records and ~3,800
# levels of nesting, small enough to run thousands of inputs a second.
# Saved reproducers of earlier findings (fuzz/regressions/) are run first, every time.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: scripts/fuzz.sh SECONDS}
build=${FUZZ_BUILD_DIR:-build/fuzz}
fuzzer=$build/fuzz/structure_reader_fuzzer
seeds=$build/fuzz/seeds
if [ ! -x "$fuzzer" ] || [ ! -d "$seeds" ]; then
  echo "fuzz.sh: $fuzzer or $seeds missing; build first: cmake --preset fuzz && cmake --build --preset fuzz" >&2
  exit 2
fi

corpus=$build/fuzz/corpus        # grows from run to run; new inputs are written here
artifacts=$build/fuzz/artifacts/
mkdir -p "$corpus" "$artifacts"
inputs=("$corpus" "$seeds")
[ -d fuzz/regressions ] && inputs+=(fuzz/regressions)

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

echo "fuzz.sh: structure reader, ${seconds}s, corpus $corpus"
status=0
"$fuzzer" \
  -max_total_time="$seconds" \
  -max_len=262144 \
  -timeout=10 \
  -rss_limit_mb=1024 \
  -malloc_limit_mb=64 \
  -print_final_stats=1 \
  -artifact_prefix="$artifacts" \
  "${inputs[@]}" || status=$?
if [ "$status" -ne 0 ]; then
  echo "fuzz.sh: FAILED (status $status); reproducer(s):" >&2
  ls -l "$artifacts" >&2 || true
  echo "fuzz.sh: replay one with: $fuzzer FILE" >&2
  exit "$status"
fi
echo "fuzz.sh: no finding in ${seconds}s"
