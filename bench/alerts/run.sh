#!/usr/bin/env bash
# Builds the alert benchmarks with the release preset and runs them: one e-mail alert body with four
# 1280x720 camera photos against djpeg | cjpeg -quality 75 on the same four photos in the same run, the
# pipeline's start-up taken off (goal: a ratio of at most 1.5). Medians of five.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

run_benchmark alerts --benchmark_out="$out/bench.json" --benchmark_out_format=json "$@"

/usr/bin/python3 - "$out/bench.json" <<'PY'
import json, sys

bench = json.load(open(sys.argv[1]))

def median(name):
    for b in bench["benchmarks"]:
        if b["run_name"].split("/")[0] == name and b.get("aggregate_name") == "median":
            return b["real_time"]
    return None

ours = median("AlertBodyFourPhotos")
command = median("DjpegCjpegFourPhotos")
startup = median("DjpegCjpegStartUp")
if ours and command and startup is not None:
    work = command - startup
    print(f"alert body, four 1280x720 photos: {ours:.1f} ms; djpeg | cjpeg -quality 75: {command:.1f} ms, "
          f"start-up {startup:.1f} ms, without it {work:.1f} ms; ratio {ours / work:.2f} (goal: at most 1.5)")
PY
