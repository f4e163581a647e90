#!/usr/bin/env bash
# The whole program's figures on a private desktop, printed as "figure:" lines:
#  - from the session's Unlock on logind to the web service receiving the pending check-in and the e-mail
#    alert (the intruder scenario), against the waits the program keeps on purpose;
#  - the photo road with the camera stand-in: from the Unlock to the first photo on disk, to the pending-photo
#    check-in received and to the vault upload received (the camera scenario's intruder);
#  - the guarded program at rest, its windows closed and again with the Dashboard open: written private
#    memory, CPU and wake-ups over 60 s idle (the Dashboard's minute after the check-in heartbeat, which is
#    measured apart), and its warm start (exec -> tray item registered), each as a ratio to the floor program
#    (bench/e2e/FloorProgram.cpp) measured on the same desktop in the same run;
#  - the guard's written memory at rest after three intruders' photos and clips, against its own before the
#    first, with its peak while a clip is made and that of the clip writers it starts;
#  - a start with 2,000 queued e-mail alerts under 1,024 open files, and with 100,000: the time until the
#    service has them all, the longest wait for the main thread meanwhile and the most files open.
# `run.sh --gtest_filter=FiguresTest.*` runs the last alone.
# The program measured is the release preset's; the private desktop and the driver are the dev preset's
# scenarios program. Takes about six to nine minutes after the builds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
(cd "$root" && cmake --preset release "${launcher[@]}" >/dev/null)
cmake --build "$root/build/release" --target Vestagon bench_e2e_floor -j3
(cd "$root" && cmake --preset dev "${launcher[@]}" >/dev/null)
cmake --build "$root/build/dev" --target test_e2e_scenarios test_e2e_alone -j3

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export VESTAGON_E2E_PROGRAM="${VESTAGON_E2E_PROGRAM:-$root/build/release/Kestrane/app/Vestagon}"
export VESTAGON_E2E_FLOOR="$root/build/release/bench/e2e/bench_e2e_floor"
status=0
: > "$root/build/dev/e2e-figures.log"
for program in scenarios alone; do
  "$root/build/dev/tests/e2e/test_e2e_$program" --gtest_also_run_disabled_tests \
    --gtest_filter='IntruderTest.*:CameraTest.TheIntruders*:FiguresTest.*:QueuedAlertsTest.*' "$@" \
    >> "$root/build/dev/e2e-figures.log" 2>&1 || status=$?
done
grep -E '^figure:|^\[ +(OK|FAILED|SKIPPED|PASSED) +\]|Failure|Skipped' "$root/build/dev/e2e-figures.log" || true
[ "$status" -eq 0 ] || echo "the run failed ($status): build/dev/e2e-figures.log has the whole output"
exit "$status"
