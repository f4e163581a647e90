// The file watch's baseline of one watched folder of 100,000 items, each opened since the watch began (so each
// has a last-used date to keep): names crafted so that the items' paths share one value of the standard
// library's string hash, against ordinary names of the same shape.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Kestrane/extras/OpenDetector.h"
#include "tests/support/CraftedCollisions.h"

namespace {

using vestagon::OpenDetector;
using vestagon::WatchTarget;

const std::string kFolder = "/home/ann/Downloads";

void primeFolder(benchmark::State& state, const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const auto& name : names) paths.push_back(kFolder + "/" + name);
    const WatchTarget target{platform::UUID::random(),
                             WatchTarget::Kind::folder,
                             "Downloads",
                             std::nullopt,
                             std::nullopt,
                             std::nullopt,
                             std::nullopt,
                             std::nullopt,
                             platform::Date::now()};
    const auto used = platform::Date::now().adding(-60);
    for (auto _ : state) {
        OpenDetector detector(
            {{target, kFolder, OpenDetector::Watched::Mode::folder, {}, {}}},
            [used](const std::string&) { return std::optional(used); }, [] { return platform::Date::now(); },
            [&paths](const std::string&) { return paths; });
        detector.prime(nullptr);
        benchmark::DoNotOptimize(detector);
    }
}

void PrimeCraftedNames(benchmark::State& state) {
    primeFolder(state, testsupport::namesSharingOneStringHash(kFolder + "/", state.range(0)));
}
void PrimeOrdinaryNames(benchmark::State& state) {
    primeFolder(state, testsupport::ordinaryNames(kFolder + "/", state.range(0)));
}
BENCHMARK(PrimeCraftedNames)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(PrimeOrdinaryNames)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
