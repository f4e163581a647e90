#!/usr/bin/env bash
# Builds the state file benchmarks with the release preset and runs them; extra arguments go to the
# benchmark program. Each benchmark runs five times; the load is given as a ratio to the bare parse of the
# same bytes, medians of the five (goal: at most 1.3).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
run_benchmark core --benchmark_out="$out/bench.json" --benchmark_out_format=json "$@"
/usr/bin/python3 - "$out/bench.json" <<'PY'
import json, sys
bench = json.load(open(sys.argv[1]))
def median(name):
    for b in bench["benchmarks"]:
        if b["run_name"] == name and b.get("aggregate_name") == "median":
            return b["real_time"]
    return None
load, parse = median("BM_Load"), median("BM_BareParse")
if load and parse:
    print(f"state.json of 1,000 unlocks: load {load:.2f} ms, bare parse {parse:.2f} ms, "
          f"ratio {load / parse:.2f} (goal: at most 1.3)")
PY
