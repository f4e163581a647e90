#!/usr/bin/env bash
# Builds the JSON object benchmarks with the release preset and runs them: the parse of objects of 1,000 to
# 400,000 members, as the time per member at each size against that at 1,000 (goal: at most 2 at 400,000,
# a parse linear in its members); a settings file of 300,000 members read as at start; an answer of the
# feature switches with 400,000 members. Then crafted input beside ordinary input of the same shape: objects
# of 64,000 and 128,000 keys that share one value of the standard library's string hash, and 100,000 unlock
# ids that share one slot of an unkeyed id hash, indexed and each looked up (goal: each at most 2 times its
# reference). Medians of five.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

run_benchmark json --benchmark_out="$out/bench.json" --benchmark_out_format=json "$@"

/usr/bin/python3 - "$out/bench.json" <<'PY'
import json, sys

bench = json.load(open(sys.argv[1]))

def median(name):
    for b in bench["benchmarks"]:
        if b["run_name"] == name and b.get("aggregate_name") == "median":
            return b["real_time"]
    return None

base = None
for n in (1000, 10000, 80000, 160000, 300000, 400000):
    ms = median(f"ParseObject/{n}")
    if ms is None:
        continue
    per = ms * 1e6 / n
    base = base or per
    print(f"parse of {n} members: {ms:.1f} ms, {per:.0f} ns a member, ratio {per / base:.2f} to 1,000 members")
if base is not None:  # a run filtered to other rows has none
    print(f"figure: parse per member at 400,000 against 1,000: ratio {per / base:.2f} (goal: at most 2)")
settings = median("SettingsFileOf300000Members")
answer = median("FeaturesAnswerOf400000Members")
if settings is not None:
    print(f"figure: a settings file of 300,000 members read: {settings:.0f} ms")
if answer is not None:
    print(f"figure: a features answer of 400,000 members read: {answer:.0f} ms")
rows = [(f"a parse of {n:,} keys crafted to share one string hash", f"ParseCraftedKeys/{n}",
         f"ParseOrdinaryKeys/{n}", "ordinary keys") for n in (64000, 128000)]
rows.append(("100,000 unlock ids crafted to share one slot, indexed and each found", "IndexCraftedIds/100000",
             "IndexOrdinaryIds/100000", "ordinary ids"))
for label, crafted, ordinary, reference in rows:
    a, b = median(crafted), median(ordinary)
    if a is not None and b is not None:
        print(f"figure: {label}: {a:.1f} ms, against {b:.1f} ms for {reference}: ratio {a / b:.2f} (goal: at most 2)")
PY
