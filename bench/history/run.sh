#!/usr/bin/env bash
# Builds the release benchmarks and draws the Unlocks pane and the history window with 1,000 kept unlocks,
# each with a 1280 x 720 photo, against the same views whose unlocks have no photo, in the same run: the
# first drawing of a new window, and the drawing after one published change. Prints the medians of five
# repetitions and their ratios (goal for the drawing after a change: at most 1.2).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

run_benchmark history --benchmark_out="$out/bench.json" --benchmark_out_format=json

python3 - "$out" <<'PY'
import json, sys
bench = json.load(open(f"{sys.argv[1]}/bench.json"))
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

def ms(name):
    for b in bench["benchmarks"]:
        if b["name"] == f"{name}/real_time_median":
            return b["real_time"] * scale[b["time_unit"]]
    sys.exit(f"no median for {name}")

print()
for view, label in (("pane", "Unlocks pane"), ("window", "history window")):
    for kind, what in (("BM_First", "first drawing"), ("BM_AfterChange", "after one change")):
        photos, none = ms(f"{kind}/{view}_photos"), ms(f"{kind}/{view}_none")
        goal = "  (goal <= 1.2)" if kind == "BM_AfterChange" else ""
        print(f"{label}, {what}: {photos:.1f} ms with photos, {none:.1f} ms without; ratio {photos / none:.2f}{goal}")
PY
