#!/usr/bin/env bash
# Builds the capture benchmarks with the release preset and runs them: the brightness test of a 1280x720
# photo (goal: under 0.5 ms; a camera's own JPEG, decoded, for reference), and the first re-encode step of a
# generated 5-second 1280x720 clip beside the ffmpeg command doing the same transcode in the same run (goal: a
# ratio of at most 0.6). Medians of five.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

run_benchmark capture --benchmark_out="$out/bench.json" --benchmark_out_format=json "$@"

/usr/bin/python3 - "$out/bench.json" <<'PY'
import json, sys

bench = json.load(open(sys.argv[1]))

def median(name, field="real_time"):
    for b in bench["benchmarks"]:
        if b["run_name"].split("/")[0] == name and b.get("aggregate_name") == "median":
            return b.get(field)
    return None

brightness = median("PhotoBrightness720p")
decoded = median("PhotoBrightness720pCameraJpeg")
ours = median("ReencodeStep0")
command = median("ReencodeStep0FFmpegCommand")
if brightness is not None:
    print(f"photoBrightness, 1280x720 JPEG: {brightness:.3f} ms (goal: under 0.5 ms)")
if decoded is not None:
    print(f"photoBrightness, 1280x720 camera JPEG (decoded): {decoded:.3f} ms")
if ours and command:
    print(f"re-encode 5 s 1280x720 to 640x360: {ours:.0f} ms, ffmpeg command {command:.0f} ms, "
          f"ratio {ours / command:.2f} (goal: at most 0.6)")
    ours_cpu = median("ReencodeStep0", "cpu_ms_all_threads")
    command_cpu = median("ReencodeStep0FFmpegCommand", "cpu_ms_all_threads")
    if ours_cpu and command_cpu:
        print(f"  CPU time of every thread: {ours_cpu:.0f} ms, ffmpeg command {command_cpu:.0f} ms, "
              f"ratio {ours_cpu / command_cpu:.2f}")
PY
