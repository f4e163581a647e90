# Sourced by the benchmark scripts: builds one benchmark program with the release preset (build/release)
# and runs it, five repetitions with their aggregates.
#
#   run_benchmark <name> [benchmark arguments...]    runs bench/<name>/bench_<name>
#   build_benchmark <name>                           only builds it
bench_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench_build="$bench_root/build/release"

build_benchmark() {
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  (cd "$bench_root" && cmake --preset release "${launcher[@]}" >/dev/null)
  cmake --build "$bench_build" --target "bench_$1" -j4
}

run_benchmark() {
  local name=$1
  shift
  build_benchmark "$name"
  "$bench_build/bench/$name/bench_$name" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
}
