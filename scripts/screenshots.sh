#!/usr/bin/env bash
# Makes the pictures of the README anew: builds the screenshot tests, runs them on a
# virtual display of 1280 x 800 with a plain window manager and copies their pictures
# into docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=build/dev
cmake --preset dev >/dev/null
cmake --build "$build" --target screenshot_tests >/dev/null
pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
tests/screenshots/run-under-xvfb.sh "$build/tests/screenshots/screenshot_tests" "$pictures"
for picture in "$pictures"/*.png; do
  cp "$picture" docs/
  echo "docs/$(basename "$picture")"
done
