#!/usr/bin/env bash
# Builds the state file benchmarks with the release preset and runs them; extra arguments go to the
# benchmark program. Each benchmark runs five times; the load is given as a ratio to the bare parse of the
# same bytes, their medians compared (goal: at most 1.3).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
run_benchmark core "$@"
