#!/usr/bin/env bash
# Builds the release benchmarks and draws the Unlocks pane and the history window with 1,000 kept unlocks,
# each with a 1280 x 720 photo, against the same views whose unlocks have no photo, in the same process: the
# first drawing of a new window until its photos are drawn, its first frame alone (the photos' places empty),
# and the drawing after one published change. Each round draws a view and its reference one after the other;
# prints the medians of each and the median of the rounds' ratios (goals: first drawing at most 1.3, after a
# change at most 1.2).
#
# Then the growth rows: both views over 100, 1,000 and 10,000 kept unlocks, each with a photo (goal: 10,000 at
# most twice 1,000).
#
#   bench/history/run.sh [--rounds=N]    (21 rounds unless told; the growth rows take 7)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"

build_benchmark history
echo
"$bench_build/bench/history/bench_history" "$@"
"$bench_build/bench/history/bench_history" --growth --rounds=7
