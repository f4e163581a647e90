#!/usr/bin/env bash
# Builds the state file benchmarks with the release preset and runs them; extra arguments go to the
# benchmark program. Each benchmark runs five times; the load is given as a ratio to the bare parse of the
# same bytes, their medians compared (goal: at most 1.3). Then the growth rows over 100, 1,000 and 10,000 kept
# unlocks (Growth_bench.cpp): start-up's part of the state, the resting heap per unlock and a change's cost on
# the main thread.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
run_benchmark core "$@"
build_benchmark core_growth >/dev/null
"$bench_build/bench/core/bench_core_growth"
