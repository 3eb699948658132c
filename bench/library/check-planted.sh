#!/bin/sh
# The duplicates and copies qdx finds in a small library made by library_make_copies are
# those it planted: the groups, files and bytes to free of `qdx dupes` (and of --across:
# every planted group lies on several catalogs), and the subject's files found elsewhere
# by `qdx copies`. Keeps the benchmark's counts honest and the finders' sums checked.
# Usage: check-planted.sh QDX LIBRARY_MAKE_COPIES WORK_DIR
set -eu
qdx=$1 make=$2 work=$3
rm -rf "$work"
mkdir -p "$work/catalogs"
"$make" library "$work/catalogs" 8 4000 "$work/subject.qdx" 20000 7 >"$work/generated"
# "expected G groups (...), M members, B bytes to free" and "E expected found elsewhere"
want=$(sed -n 's/.*expected \([0-9]*\) groups.*, \([0-9]*\) members, \([0-9]*\) bytes to free.*/\1 \2 \3/p' "$work/generated")
want_found=$(sed -n 's/.*, \([0-9]*\) expected found elsewhere.*/\1/p' "$work/generated")
numbers() { tr -d , | grep -o '[0-9][0-9]*' | tr '\n' ' ' | sed 's/ $//'; }
status=0
for across in "" --across; do
  # --summary: "qdx dupes: G groups, M files, B bytes to free" on standard error
  got=$("$qdx" dupes "$work"/catalogs/*.qdx $across --summary 2>&1 >/dev/null | numbers)
  if [ "$got" != "$want" ]; then
    echo "qdx dupes${across:+ $across}: found $got (groups, files, bytes to free), planted $want" >&2
    status=1
  fi
done
# "qdx copies: N files, K with no copy elsewhere (B bytes)"
set -- $("$qdx" copies "$work/subject.qdx" --with "$work"/catalogs/*.qdx --summary 2>&1 >/dev/null | numbers)
if [ $# -lt 2 ] || [ $(($1 - $2)) -ne "$want_found" ]; then
  echo "qdx copies: $* (files, with no copy elsewhere, bytes), planted $want_found found elsewhere" >&2
  status=1
fi
[ "$status" -ne 0 ] || rm -rf "$work"
exit "$status"
