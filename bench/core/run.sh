#!/usr/bin/env bash
# Builds the state file benchmarks with the release preset and runs them; extra arguments go to the
# benchmark program. Each benchmark runs five times and the ratio uses the fastest runs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
run_benchmark core "$@"
