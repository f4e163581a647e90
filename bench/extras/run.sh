#!/usr/bin/env bash
# Builds the file watch's benchmarks with the release preset and runs them: the baseline of a watched folder
# of 100,000 items whose names are crafted so that their paths share one value of the standard library's string
# hash, against ordinary names of the same shape (goal: at most 2 times its reference). Medians of five.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

run_benchmark extras --benchmark_out="$out/bench.json" --benchmark_out_format=json "$@"

/usr/bin/python3 - "$out/bench.json" <<'PY'
import json, sys

bench = json.load(open(sys.argv[1]))

def median(name):
    for b in bench["benchmarks"]:
        if b["run_name"] == name and b.get("aggregate_name") == "median":
            return b["real_time"]
    return None

a, b = median("PrimeCraftedNames/100000"), median("PrimeOrdinaryNames/100000")
if a is not None and b is not None:
    print(f"figure: a watched folder's baseline of 100,000 names crafted to share one string hash: {a:.1f} ms, "
          f"against {b:.1f} ms for ordinary names: ratio {a / b:.2f} (goal: at most 2)")
PY
