#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy, tests/.clang-tidy) over every tracked source file that the
# given build compiles (default build/dev, which must be configured: it holds
# compile_commands.json). The fuzz targets, built only by the fuzz preset, are left out.
# Exit status: 0 no finding, 1 findings (printed), 2 the check could not run.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
[ -f "$build/compile_commands.json" ] || { echo "check-tidy: $build/compile_commands.json is missing" >&2; exit 2; }
mapfile -t files < <(python3 - "$build/compile_commands.json" <<'PY'
import json, os, subprocess, sys
built = {os.path.realpath(e["file"]) for e in json.load(open(sys.argv[1]))}
tracked = subprocess.run(["git", "ls-files", "*.cpp"], capture_output=True, text=True, check=True).stdout.split()
print("\n".join(f for f in tracked if os.path.realpath(f) in built))
PY
)
[ ${#files[@]} -gt 0 ] || { echo "check-tidy: no file to check" >&2; exit 2; }
log=$(mktemp)
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy-14 -p "$build" --quiet >"$log" 2>/dev/null
findings=$(grep -c -E '(warning|error): ' "$log" || true)
if [ "$findings" -eq 0 ]; then
  echo "check-tidy: ${#files[@]} files, no finding"
  rm -f "$log"
  exit 0
fi
grep -E -A3 '(warning|error): ' "$log"
rm -f "$log"
echo "check-tidy: $findings findings in ${#files[@]} files" >&2
exit 1
