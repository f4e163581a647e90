#!/usr/bin/env bash
# Builds the capture benchmarks with the release preset and runs them: the brightness test of a camera's
# 1280x720 Motion-JPEG frame (goal: under 0.5 ms), beside the 1/8-scale thumbnail decode it made before, and of a
# noisier photo the same two ways; and the first re-encode step of a
# generated 5-second 1280x720 clip paired with the ffmpeg command doing the same transcode: every round runs
# both, in turn which goes first, and the figure is the rounds' median ratio (goal: at most 0.6). Medians of five.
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
paired = "ReencodeStep0BesideFFmpegCommand"
if median(paired, "ratio"):
    runs = next(b.get("repetitions", 1) for b in bench["benchmarks"] if b["run_name"].split("/")[0] == paired)
    print(f"re-encode 5 s 1280x720 to 640x360: {median(paired, 'ours_ms'):.0f} ms, ffmpeg command "
          f"{median(paired, 'command_ms'):.0f} ms; paired ratio {median(paired, 'ratio'):.2f} (goal: at most 0.6; "
          f"{runs} runs of {median(paired, 'rounds'):.0f} rounds, in turn which went first)")
    print(f"  CPU time of every thread: {median(paired, 'ours_cpu_ms'):.0f} ms, ffmpeg command "
          f"{median(paired, 'command_cpu_ms'):.0f} ms; paired ratio {median(paired, 'cpu_ratio'):.2f}")
PY
