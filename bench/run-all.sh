#!/usr/bin/env bash
# Every figure in one run, each beside its reference from the same run: the program on the private desktop
# (bench/e2e: start-up, at rest, the unlock roads) and every other bench/<area>/run.sh there is, in name order.
# A bench prints each figure on a line of its own that starts with "figure:" (or names its goal), indented
# lines after it belonging to it; the table at the end is those lines. A new area only needs its run.sh.
#
# With --before REF, the same benches run a second time against the program as REF has it (a worktree of REF
# under build/before, with this tree's bench/ and figures test copied in, so that both are measured the same
# way), area by area right after this tree's run: each figure's before and after come from the same stretch of
# the same machine. A bench that REF's code cannot build says so in its place.
#
# Builds first, so that no build runs beside a figure. The whole output goes to build/release/figures.log.
#
#   bench/run-all.sh [--before REF] [--only AREA,AREA...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/common.sh"

before=""
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --before) before="$2"; shift 2 ;;
    --only) only=",$2,"; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

# The areas: bench/e2e first (it takes the longest and wants the quietest machine), then the rest by name.
areas=()
[ -x "$root/bench/e2e/run.sh" ] && areas+=(e2e)
for script in "$root"/bench/*/run.sh; do
  name="$(basename "$(dirname "$script")")"
  [ "$name" = e2e ] && continue
  areas+=("$name")
done
if [ -n "$only" ]; then
  chosen=()
  for name in "${areas[@]}"; do [[ "$only" == *",$name,"* ]] && chosen+=("$name"); done
  areas=("${chosen[@]}")
fi

# The tree REF has, with this tree's benches, built like this one.
before_root=""
if [ -n "$before" ]; then
  before_root="$root/build/before"
  if [ ! -d "$before_root/.git" ] && [ ! -f "$before_root/.git" ]; then
    git -C "$root" worktree add --detach "$before_root" "$before" >/dev/null
  else
    git -C "$before_root" checkout --detach --quiet "$before"
  fi
  rm -rf "$before_root/bench"
  cp -r "$root/bench" "$before_root/bench"
  cp "$root/tests/e2e/Figures_e2etest.cpp" "$before_root/tests/e2e/Figures_e2etest.cpp"
fi

log="$bench_build/figures.log"
mkdir -p "$bench_build"
: >"$log"
section() {
  echo "== $1 ($(date -u +%H:%M:%S), load $(cut -d' ' -f1-3 /proc/loadavg))" | tee -a "$log"
}

# Builds: each area's program in each tree (a run.sh builds what it runs; building every one first keeps the
# compiler off the machine while figures are taken). The e2e run builds its own.
for name in "${areas[@]}"; do
  [ "$name" = e2e ] && continue
  if [ -f "$root/bench/$name/CMakeLists.txt" ]; then build_benchmark "$name" >/dev/null; fi
  if [ -n "$before_root" ] && [ -f "$before_root/bench/$name/CMakeLists.txt" ]; then
    (bench_root="$before_root" bench_build="$before_root/build/release" build_benchmark "$name" >/dev/null 2>&1) ||
      echo "$name: the bench does not build against $before" | tee -a "$log"
  fi
done
if [ -n "$before_root" ] && [[ " ${areas[*]} " == *" e2e "* ]]; then
  (cd "$before_root" && cmake --preset release -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null &&
    cmake --build build/release --target Vestagon -j4 >/dev/null) ||
    echo "e2e: the program does not build at $before" | tee -a "$log"
fi

status=0
run_area() {  # run_area TREE LABEL NAME
  local tree=$1 label=$2 name=$3
  section "$name${label:+ ($label)}"
  local out
  out="$(mktemp)"
  if [ "$name" = e2e ] && [ "$tree" != "$root" ]; then
    # The desktop and its driver are this tree's; the program started on it is REF's.
    VESTAGON_E2E_PROGRAM="$tree/build/release/Kestrane/app/Vestagon" "$root/bench/e2e/run.sh" >"$out" 2>&1 || status=$?
  else
    "$tree/bench/$name/run.sh" >"$out" 2>&1 || status=$?
  fi
  cat "$out" >>"$log"
  # The table's lines, marked with the tree they come from.
  awk -v tag="${label:-after}" -v area="$name" '
    /^figure:/ { print area " [" tag "] " substr($0, 9); keep = 1; next }
    /goal/ { print area " [" tag "] " $0; keep = 1; next }
    keep && /^  / { print area " [" tag "]   " $0; next }
    { keep = 0 }' "$out" >>"$bench_build/figures.table"
  rm -f "$out"
}

: >"$bench_build/figures.table"
for name in "${areas[@]}"; do
  run_area "$root" "${before:+after}" "$name"
  if [ -n "$before_root" ]; then
    if [ -x "$before_root/bench/$name/run.sh" ]; then run_area "$before_root" "before: $before" "$name"; fi
  fi
done

echo
echo "The figures (each beside its reference from the same run; the machine's load is noted per area above):"
cat "$bench_build/figures.table"
[ "$status" -eq 0 ] || echo "a run failed ($status): $log has the whole output"
exit "$status"
