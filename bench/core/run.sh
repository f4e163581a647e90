#!/bin/sh
# Builds the state file benchmarks with the release preset and runs them; extra arguments go to the
# benchmark program. Each benchmark runs five times and the ratio uses the fastest runs.
set -eu
cd "$(dirname "$0")/../.."
cmake --preset release -B build/release-core >/dev/null
cmake --build build/release-core --target bench_core -j4
exec build/release-core/bench/core/bench_core --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
