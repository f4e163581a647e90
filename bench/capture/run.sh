#!/usr/bin/env bash
# Builds the capture benchmarks with the release preset and runs them: the brightness test of a camera's
# 1280x720 Motion-JPEG frame (goal: under 0.5 ms), beside the 1/8-scale thumbnail decode it made before, and of a
# noisier photo the same two ways; and the first re-encode step of a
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

frame = median("PhotoBrightnessCameraFrame")
frameThumb = median("PhotoBrightnessCameraFrameThumbnail")
noisy = median("PhotoBrightnessNoisyPhoto")
noisyThumb = median("PhotoBrightnessNoisyPhotoThumbnail")
ours = median("ReencodeStep0")
command = median("ReencodeStep0FFmpegCommand")
# On a busy machine the wall time says more about the neighbours than the work: the CPU time is given beside it.
cpu = lambda name: median(name, "cpu_time")
if frame is not None and frameThumb:
    kb = median("PhotoBrightnessCameraFrame", "jpeg_bytes") / 1024
    print(f"figure: photo brightness, a camera's 1280x720 MJPEG frame ({kb:.0f} kB): {frame:.3f} ms, CPU "
          f"{cpu('PhotoBrightnessCameraFrame'):.3f} ms (goal: under 0.5 ms); the 1/8-scale decode of the same frame "
          f"{frameThumb:.3f} ms, CPU {cpu('PhotoBrightnessCameraFrameThumbnail'):.3f} ms; ratio {frame / frameThumb:.2f}")
if noisy is not None and noisyThumb:
    kb = median("PhotoBrightnessNoisyPhoto", "jpeg_bytes") / 1024
    print(f"  a noisier 1280x720 photo ({kb:.0f} kB): {noisy:.3f} ms, CPU {cpu('PhotoBrightnessNoisyPhoto'):.3f} ms; "
          f"its 1/8-scale decode {noisyThumb:.3f} ms, CPU {cpu('PhotoBrightnessNoisyPhotoThumbnail'):.3f} ms")
if ours and command:
    print(f"re-encode 5 s 1280x720 to 640x360: {ours:.0f} ms, ffmpeg command {command:.0f} ms, "
          f"ratio {ours / command:.2f} (goal: at most 0.6)")
    ours_cpu = median("ReencodeStep0", "cpu_ms_all_threads")
    command_cpu = median("ReencodeStep0FFmpegCommand", "cpu_ms_all_threads")
    if ours_cpu and command_cpu:
        print(f"  CPU time of every thread: {ours_cpu:.0f} ms, ffmpeg command {command_cpu:.0f} ms, "
              f"ratio {ours_cpu / command_cpu:.2f}")
PY
