#!/usr/bin/env bash
# Sets up a Debian machine, builds everything and runs every test:
# the unit and integration tests, the core tests under ThreadSanitizer, and a short
# fuzzing run of the structure-file reader.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

echo "== build and test (dev)"
cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

echo "== core tests under ThreadSanitizer"
cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"

if [ -f fuzz/CMakeLists.txt ]; then
  echo "== fuzzing the structure-file reader"
  cmake --preset fuzz
  cmake --build --preset fuzz -j "$jobs"
  bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
fi
