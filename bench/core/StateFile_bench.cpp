// Loading and saving a state.json of 1,000 unlocks, next to a bare JSON parse of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "Kestrane/core/PhotoVault.h"
#include "platform/foundation/Logger.h"

namespace {

namespace fs = std::filesystem;
using vestagon::PhotoVault;
using vestagon::SavedState;
using vestagon::UnlockEvent;

constexpr int kUnlocks = 1000;

/// An unlock as the guard keeps them: three photos on their way to the vault, a clip, a place.
UnlockEvent keptUnlock(int i) {
    platform::Date date{789296400.0 + i * 3600.0};
    UnlockEvent event(platform::UUID::random(), date);
    std::string id = event.id.uuidString();
    event.addPhotos({id + "-0.jpg", id + "-1.jpg", id + "-2.jpg"}, UnlockEvent::VaultPhoto::Kind::unlock, date);
    event.wrongPINs = i % 3;
    event.alert = UnlockEvent::AlertState::sent;
    event.vault = UnlockEvent::VaultState::saved;
    for (auto& photo : event.vaultPhotos) photo.state = UnlockEvent::VaultPhoto::State::saved;
    event.resolved = true;
    event.videoFile = id + "-video.mp4";
    event.location = vestagon::UnlockLocation{51.5136 + i * 1e-4, -0.1365, 13, "Soho, London"};
    if (i % 4 == 0) event.trigger = UnlockEvent::Trigger{"watched-file", "Taxes 2025.pdf"};
    return event;
}

SavedState bigState() {
    SavedState state;
    state.armedAt = platform::Date{789296400.0};
    state.armedBy = vestagon::ArmSource::owner();
    state.armedAtMonotonicNs = 123456789012345ULL;
    state.armedAtBoot = 1767600000.0;
    for (int i = 0; i < kUnlocks; ++i) state.events.push_back(keptUnlock(i));
    return state;
}

class DiscardingSink final : public platform::LogSink {
public:
    void write(const platform::LogRecord&) override {}
};

/// A folder holding a state.json of 1,000 unlocks for the whole run.
struct Fixture {
    fs::path root;
    SavedState state = bigState();
    std::string bytes;

    Fixture() {
        platform::setLogSink(std::make_shared<DiscardingSink>());
        char pattern[] = "/tmp/vestagon-bench-XXXXXX";
        root = mkdtemp(pattern);
        PhotoVault vault(root, [] { return platform::Date{789296400.0}; });
        if (!vault.saveState(state)) throw std::runtime_error("state.json not written");
        std::ifstream file(root / "state.json", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        bytes = text.str();
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_BareParse(benchmark::State& s) {
    const std::string& bytes = fixture().bytes;
    for (auto _ : s) benchmark::DoNotOptimize(nlohmann::json::parse(bytes));
    s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * bytes.size()));
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& s) {
    PhotoVault vault(fixture().root, [] { return platform::Date{789296400.0}; });
    for (auto _ : s) {
        SavedState state = vault.loadState();
        if (state.events.size() != kUnlocks) s.SkipWithError("state.json did not read whole");
        benchmark::DoNotOptimize(state);
    }
    s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * fixture().bytes.size()));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& s) {
    PhotoVault vault(fixture().root, [] { return platform::Date{789296400.0}; });
    vault.loadState();
    for (auto _ : s)
        if (!vault.saveState(fixture().state)) s.SkipWithError("state.json not saved");
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_Encode(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(fixture().state.encoded());
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);

/// The console report, plus the ratio of the load to the bare parse measured in the same run. With
/// repetitions the medians are compared, which a busy machine disturbs least.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration)
                single_[name] = run.GetAdjustedRealTime();
            else if (run.aggregate_name == "median")
                median_[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto* times : {&median_, &single_}) {
            auto load = times->find("BM_Load");
            auto parse = times->find("BM_BareParse");
            if (load == times->end() || parse == times->end()) continue;
            std::printf(
                "state.json of %d unlocks, %zu bytes: load %.2f ms, bare parse %.2f ms, ratio %.2f (goal: at "
                "most 1.3)\n",
                kUnlocks, fixture().bytes.size(), load->second, parse->second, load->second / parse->second);
            return;
        }
    }

private:
    std::map<std::string, double> median_;
    std::map<std::string, double> single_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
