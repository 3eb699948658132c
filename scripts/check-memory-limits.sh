#!/usr/bin/env bash
# Brindlet under a limit of address space (ulimit -v), from too little to plenty, saving a
# folder of a million files with 1, 2 and 8 threads over an earlier catalog. Every run must
# either succeed with a catalog that loads (qdx info exits 0), or fail with status 1 and
# leave the earlier catalog byte for byte as it was, with no temporary left; never a
# success with a broken catalog, an abort or a hang.
#
# Usage: scripts/check-memory-limits.sh BUILD_DIR
#   BUILD_DIR holds a built Brindlet and qdx (e.g. build/release; a sanitizer build cannot
#   run under ulimit -v). Nothing is built here.
# Environment: FILES (default 1000000), FROM_MB (default 100), STEP_MB (default 20),
#              TO_MB (default 1000), THREADS (default "1 2 8"), TMPDIR (where the folder
#              is made; removed at the end).
# Exit status: 0 every run held, 1 some run did not, 2 the check could not run.
set -uo pipefail
build=${1:?usage: $0 BUILD_DIR}
brindlet=$(realpath "$build/savetool/Brindlet") || exit 2
qdx=$(realpath "$build/qdx/qdx") || exit 2
files=${FILES:-1000000}
from=${FROM_MB:-100}
step=${STEP_MB:-20}
to=${TO_MB:-1000}
threads=${THREADS:-1 2 8}

work=$(mktemp -d "${TMPDIR:-/tmp}/quorrin-memory-limits.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
mkdir "$work/tree" "$work/out" "$work/small"

# The folder, one empty file after another; names of a realistic length.
python3 - "$work/tree" "$files" <<'PY' || exit 2
import os, sys
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_DIRECTORY)
for i in range(int(sys.argv[2])):
    os.close(os.open(f"file_{i:07d}.dat", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
PY
echo "a folder of $files files in $work/tree ($(uname -r), $(nproc) CPUs, $(df --output=fstype "$work" | tail -1))"

# The earlier catalog every run starts from: a real one, of another folder.
touch "$work/small/one"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$brindlet" /target "$work/small" /saveto "$work/earlier.qdx" >/dev/null ||
  exit 2

failures=0
printf '%-8s %-8s %-7s %s\n' limit threads status result
for t in $threads; do
  for ((mb = from; mb <= to; mb += step)); do
    cp "$work/earlier.qdx" "$work/out/catalog.qdx"
    status=0
    (
      ulimit -v $((mb * 1024))
      exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 300 "$brindlet" /threads "$t" \
        /target "$work/tree" /saveto "$work/out/catalog.qdx"
    ) >/dev/null 2>"$work/err" || status=$?
    reason=$(tr '\n' ' ' <"$work/err" | sed 's/ *$//' | cut -c1-80)
    left=$(ls -A "$work/out")
    if [ "$status" -eq 0 ]; then
      if "$qdx" info "$work/out/catalog.qdx" >"$work/info" 2>&1 && grep -qx "files read: $files" "$work/info"; then
        result="ok: the catalog loads"
      else
        result="WRONG: a success with a catalog that does not load: $(tr '\n' ' ' <"$work/info" | cut -c1-60)"
      fi
    elif [ "$status" -eq 1 ]; then
      if cmp -s "$work/earlier.qdx" "$work/out/catalog.qdx"; then
        result="ok: failed, the earlier catalog kept ($reason)"
      else
        result="WRONG: failed and the earlier catalog changed ($reason)"
      fi
    else
      result="WRONG: status $status ($reason)"
    fi
    if [ "$left" != catalog.qdx ]; then
      result="WRONG: left behind: $(echo "$left" | tr '\n' ' ') / $result"
    fi
    case $result in WRONG*) failures=$((failures + 1)) ;; esac
    printf '%-8s %-8s %-7s %s\n' "${mb} MB" "$t" "$status" "$result"
  done
done

if [ "$failures" -eq 0 ]; then
  echo "verdict: every run held (a loadable catalog, or status 1 and the earlier catalog as it was)"
  exit 0
fi
echo "verdict: $failures runs did NOT hold"
exit 1
