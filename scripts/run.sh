#!/usr/bin/env bash
# Sets up a Debian machine, builds the programs, saves a folder (default: this project's
# own source tree) into a catalog with Brindlet and shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
target=$(realpath "${1:-.}")
bash scripts/setup.sh
cmake --preset release -DQUORRIN_BUILD_BENCH=OFF >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
catalog=build/catalog.qdx
# A terminal run: the job shows its progress on the terminal and prints the totals.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM build/release/savetool/Brindlet /target "$target" /saveto "$catalog"
echo "catalog: $(realpath "$catalog") ($(stat -c %s "$catalog") bytes)"
if [ -x build/release/qdx/qdx ]; then
  build/release/qdx/qdx info "$catalog"
  build/release/qdx/qdx ls "$catalog"
fi
if [ -x build/release/viewer/windows/Quorrin ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/viewer/windows/Quorrin "$catalog"
fi
