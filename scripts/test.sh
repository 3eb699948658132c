#!/usr/bin/env bash
# Sets up a Debian machine, builds everything and runs every test: the include-graph
# check, the layout check (clang-format), the unit and integration tests (warnings are
# errors), clang-tidy, the core tests (with the saved fuzz findings) under
# AddressSanitizer with UndefinedBehaviorSanitizer and under ThreadSanitizer, and short
# fuzzing runs of the catalog readers and of the index part reader.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
passed=0
failed=0
# Runs one ctest preset and adds its counts to the totals printed at the end.
run_ctest() {
  local log
  log=$(mktemp)
  local status=0
  ctest --preset "$1" -j "$jobs" 2>&1 | tee "$log" || status=$?
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1 || true)
  rm -f "$log"
  if [ -n "$line" ]; then
    local bad total
    bad=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
  fi
  return "$status"
}

echo "== include graph: no cycles, no program's folder in another's, no widgets in core code"
if python3 scripts/check-includes.py; then passed=$((passed + 1)); else failed=$((failed + 1)); exit 1; fi

echo "== layout: every source file as .clang-format says"
if bash scripts/check-format.sh; then passed=$((passed + 1)); else failed=$((failed + 1)); exit 1; fi

echo "== build and test (dev, warnings are errors)"
cmake --preset dev
cmake --build --preset dev -j "$jobs"
run_ctest dev

echo "== clang-tidy over every source file the dev build compiles"
if bash scripts/check-tidy.sh build/dev; then passed=$((passed + 1)); else failed=$((failed + 1)); exit 1; fi

echo "== core tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
run_ctest asan

echo "== core tests under ThreadSanitizer"
cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
run_ctest tsan

if [ -f fuzz/CMakeLists.txt ]; then
  echo "== fuzzing the catalog readers and the index part reader"
  cmake --preset fuzz
  cmake --build --preset fuzz -j "$jobs"
  bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
fi

echo "tests: $passed passed, $failed failed"
