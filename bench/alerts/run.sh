#!/usr/bin/env bash
# Builds the alert benchmark with the release preset and runs it: one e-mail alert body with four 1280x720
# camera photos beside libjpeg-turbo's decode and encode of the same four photos in the same process, in
# paired rounds (goal: a ratio of at most 1.5). Extra arguments go to the program (--rounds=N).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"

build_benchmark alerts >/dev/null
"$bench_build/bench/alerts/bench_alerts" "$@"
