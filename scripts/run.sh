#!/usr/bin/env bash
# Sets up a Debian machine, builds the programs, saves a folder (default: this project's
# own source tree) into a catalog with Brindlet and shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
target=$(realpath "${1:-.}")
bash scripts/setup.sh
build=build/app  # the programs only: no tests, no benchmarks
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORRIN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
catalog=build/catalog.qdx
# A terminal run: the job shows its progress on the terminal and prints the totals.
# Status 2 is a catalog that had to leave out unreadable folders: still worth showing.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$build/savetool/Brindlet" /target "$target" /saveto "$catalog" ||
  status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 2 ]; then
  exit "$status"
fi
echo "catalog: $(realpath "$catalog") ($(stat -c %s "$catalog") bytes)"
if [ -x "$build/qdx/qdx" ]; then
  "$build/qdx/qdx" info "$catalog"
  echo "files in the top folder:"
  "$build/qdx/qdx" ls "$catalog"
fi
if [ -x "$build/viewer/windows/Quorrin" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/viewer/windows/Quorrin" "$catalog"
fi
