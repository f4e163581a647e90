// Making and checking one PIN record: a 16-byte salt draw and PBKDF2-HMAC-SHA256 with 210,000 rounds.
#include <benchmark/benchmark.h>

#include "Kestrane/owner/SecretRecord.h"

namespace {

void BM_SecretRecord(benchmark::State& state) {
    for (auto _ : state) {
        auto record = vestagon::makeSecretRecord("482916");
        if (!record) state.SkipWithError("no record");
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_SecretRecord)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_RecordCheck(benchmark::State& state) {
    const auto record = vestagon::makeSecretRecord("482916");
    if (!record) state.SkipWithError("no record");
    for (auto _ : state) benchmark::DoNotOptimize(vestagon::recordMatches("482916", *record));
}
BENCHMARK(BM_RecordCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
