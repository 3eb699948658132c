# Sourced by the benchmark scripts: their build, and one row of the figures table.

# bench_build DIR TARGET...: configures DIR as a release build of the programs and the
# benchmarks (no windows, no tests) unless it is configured already, then builds the targets.
bench_build() {
  local dir=$1
  shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORRIN_BUILD_BENCH=ON -DQUORRIN_BUILD_GUI=OFF \
      -DQUORRIN_BUILD_TESTS=OFF >/dev/null
  fi
  cmake --build "$dir" -j"$(nproc)" --target "$@" >/dev/null
}

#   bench_row CASE MEASURED YARDSTICK RATIO TARGET VERDICT
# prints the row, and appends it (tab-separated) to $BENCH_TABLE when scripts/bench.sh runs
# the script, which prints every row in one table at the end.
bench_row() {
  printf '  %-58s %-18s %-22s %-8s %-12s %s\n' "$1" "$2" "$3" "$4" "$5" "$6"
  if [ -n "${BENCH_TABLE:-}" ]; then
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "$6" >>"$BENCH_TABLE"
  fi
}

# median_ms FILE NAME: the median of a hyperfine JSON export's command NAME, in ms.
median_ms() {
  python3 - "$1" "$2" <<'PY'
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    if r["command"] == sys.argv[2]:
        print(f'{r["median"] * 1000:.1f}')
        break
else:
    sys.exit(f"no command {sys.argv[2]!r} in {sys.argv[1]}")
PY
}

# verdict VALUE OP LIMIT: "met" or "MISSED" (OP is <= or >=).
verdict() {
  awk -v v="$1" -v op="$2" -v l="$3" 'BEGIN { ok = (op == "<=") ? (v <= l) : (v >= l); print ok ? "met" : "MISSED" }'
}

# ratio A B: A / B with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }

# peak_kb COMMAND...: the largest peak resident set (KiB) of ${MEM_RUNS:-3} runs, output
# thrown away.
peak_kb() {
  local best=0 kb report
  report=$(mktemp)
  for _ in $(seq "${MEM_RUNS:-3}"); do
    /usr/bin/time -o "$report" -f %M "$@" >/dev/null 2>/dev/null || true
    kb=$(tail -1 "$report")
    [ "$kb" -gt "$best" ] && best=$kb
  done
  rm -f "$report"
  echo "$best"
}

# interleaved FILE ROUNDS HYPERFINE_ARGS...: hyperfine (-N) ROUNDS times, ${runs:-10}/ROUNDS
# runs of each command a round, every command's times pooled into one export at FILE (its
# median taken anew). A machine whose speed drifts over minutes then slows every command
# alike, not only whichever ran last.
interleaved() {
  local out=$1 rounds=$2
  shift 2
  local per=$(( (${runs:-10} + rounds - 1) / rounds )) i
  local parts=()
  for i in $(seq "$rounds"); do
    hyperfine -N --warmup 1 --runs "$per" --style none --export-json "$out.$i" "$@" >/dev/null
    parts+=("$out.$i")
  done
  python3 - "$out" "${parts[@]}" <<'PY'
import json, statistics, sys
merged = None
for path in sys.argv[2:]:
    results = json.load(open(path))["results"]
    if merged is None:
        merged = results
    else:
        for pooled, more in zip(merged, results):
            pooled["times"] += more["times"]
for pooled in merged:
    pooled["median"] = statistics.median(pooled["times"])
    pooled["mean"] = statistics.fmean(pooled["times"])
json.dump({"results": merged}, open(sys.argv[1], "w"))
PY
}

# timed CMD...: the wall time, then the processor time (user + system), of one run of CMD in
# seconds, its output thrown away; $work holds the scratch file. From time's last line:
# before it, time says when the status was not 0 (a search without hits ends with 1).
timed() {
  /usr/bin/time -f '%e %U %S' -o "$work/time.txt" "$@" >/dev/null 2>&1 || true
  awk 'END { printf "%s %.2f", $1, $2 + $3 }' "$work/time.txt"
}

# median N...: the middle of the numbers (the upper middle of an even count).
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
