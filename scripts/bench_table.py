"""What the benchmark scripts' Python parts share: a row of scripts/bench.sh's table and
the medians of a Google Benchmark or hyperfine run. The scripts put this folder on
PYTHONPATH."""
import json
import os


def row(*cells):
    """Appends one row (case, measured, yardstick, ratio, target, verdict) to the table of
    scripts/bench.sh, when it is the one running the script."""
    table = os.environ.get("BENCH_TABLE")
    if table:
        with open(table, "a") as out:
            out.write("\t".join(cells) + "\n")


def benchmark_medians(path, part):
    """The median real and CPU time (seconds) and the counters of each benchmark in a Google
    Benchmark JSON file, by the part of its name at index part (the name split at '/')."""
    real, cpu, counters = {}, {}, {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name") == "median":
            name = b["run_name"].split("/")[part]
            scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9}[b["time_unit"]]
            real[name], cpu[name] = b["real_time"] * scale, b["cpu_time"] * scale
            counters[name] = b
    return real, cpu, counters


def hyperfine_medians(path):
    """The median (seconds) of each command of a hyperfine JSON export, by its name."""
    return {r["command"]: r["median"] for r in json.load(open(path))["results"]}
