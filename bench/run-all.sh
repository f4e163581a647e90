#!/usr/bin/env bash
# Every figure in one run, one after the other on a quiet machine, each beside its reference: the program on
# the private desktop (start-up, at rest, the unlock roads), the unlock lists, the state file, the vault seal,
# the capture steps, the alert body and the PIN record. Builds first, so that no build runs beside a figure.
# The whole output goes to build/release/figures.log; the figure lines are printed at the end.
#
#   bench/run-all.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/common.sh"

for name in history core vault capture alerts owner json; do build_benchmark "$name" >/dev/null; done
log="$bench_build/figures.log"
: >"$log"
section() {
  echo "== $1 ($(date -u +%H:%M:%S), load $(cut -d' ' -f1-3 /proc/loadavg))" | tee -a "$log"
}

status=0
section "the program on the private desktop"
"$root/bench/e2e/run.sh" >>"$log" 2>&1 || status=$?
for name in history core vault capture alerts owner json; do
  section "$name"
  "$root/bench/$name/run.sh" >>"$log" 2>&1 || status=$?
done

echo
grep -E '^==|^figure:|ratio|goal|first drawing|after one change' "$log" || true
[ "$status" -eq 0 ] || echo "a run failed ($status): $log has the whole output"
exit "$status"
