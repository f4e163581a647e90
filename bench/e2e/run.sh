#!/usr/bin/env bash
# The whole program's figures on a private desktop, printed as "figure:" lines:
#  - from the session's Unlock on logind to the web service receiving the pending check-in and the e-mail
#    alert (the intruder scenario), against the waits the program keeps on purpose;
#  - the guarded program at rest: resident and private memory after 60 s, CPU and wake-ups over 60 s idle.
# The program measured is the release preset's; the private desktop and the driver are the dev preset's
# scenarios program. Takes about four minutes after the builds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
(cd "$root" && cmake --preset release "${launcher[@]}" >/dev/null)
cmake --build "$root/build/release" --target Vestagon -j4
(cd "$root" && cmake --preset dev "${launcher[@]}" >/dev/null)
cmake --build "$root/build/dev" --target test_e2e_scenarios -j4

export VESTAGON_E2E_PROGRAM="$root/build/release/Kestrane/app/Vestagon"
"$root/build/dev/tests/e2e/test_e2e_scenarios" --gtest_also_run_disabled_tests \
  --gtest_filter='IntruderTest.*:FiguresTest.*' "$@" 2>&1 | grep -E '^figure:|^\[  (FAILED|SKIPPED|  OK|PASSED) |Failure|Skipped' || true
