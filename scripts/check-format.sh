#!/usr/bin/env bash
# Fails when a tracked C++ file is not laid out as .clang-format says; run
# `clang-format-14 -i FILE` to lay a file out. The generated tables (*.inc) are left as made.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if clang-format-14 --dry-run --Werror "${files[@]}"; then
  echo "check-format: ${#files[@]} files, laid out as .clang-format says"
else
  echo "check-format: the files above are not laid out as .clang-format says (clang-format-14 -i FILE)" >&2
  exit 1
fi
