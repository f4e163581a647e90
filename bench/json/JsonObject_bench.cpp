// JSON objects of many members: the parse of an object of n members (each its own key), whose cost per
// member should not grow with n; a settings file with 300,000 members the program never wrote, read as the
// program reads its settings at start; and an answer of the feature switches with 400,000 members.
//
// Then what anyone who reads the program can craft against its tables, each beside the same work on ordinary
// input: objects of 64,000 and 128,000 keys made to share one value of the standard library's string hash
// (the key index's hash before it was keyed), and 100,000 unlock ids made to start at one slot of an unkeyed
// id hash, indexed as the store indexes state.json's unlocks and each looked up once.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Kestrane/account/FeatureSet.h"
#include "Kestrane/core/UnlockIndex.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "tests/support/CraftedCollisions.h"

namespace {

namespace fs = std::filesystem;

/// {"key-0":0,"key-1":1,...} with `members` members, the shape of a hostile file or answer.
std::string manyMembers(std::int64_t members, std::string_view head = "", std::string_view tail = "") {
    std::string text = "{";
    text += head;
    for (std::int64_t i = 0; i < members; ++i) {
        if (i > 0 || !head.empty()) text += ',';
        text += "\"key-" + std::to_string(i) + "\":" + std::to_string(i);
    }
    text += tail;
    text += '}';
    return text;
}

void ParseObject(benchmark::State& state) {
    const std::string text = manyMembers(state.range(0));
    for (auto _ : state) {
        auto json = platform::parseJson(text);
        if (!json || json->size() != static_cast<std::size_t>(state.range(0))) std::abort();
        benchmark::DoNotOptimize(json);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ParseObject)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(80'000)
    ->Arg(160'000)
    ->Arg(300'000)
    ->Arg(400'000)
    ->Unit(benchmark::kMillisecond);

void SettingsFileOf300000Members(benchmark::State& state) {
    const fs::path folder = fs::temp_directory_path() / ("vestagon-json-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "settings.json";
    const std::string text = manyMembers(300'000, R"("guard.armed":true)");
    if (!platform::writeFileAtomically(file, text)) std::abort();
    for (auto _ : state) {
        auto settings = platform::Defaults::atPath(file);
        if (!settings->boolForKey("guard.armed")) std::abort();
        benchmark::DoNotOptimize(settings);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    fs::remove_all(folder);
}
BENCHMARK(SettingsFileOf300000Members)->Unit(benchmark::kMillisecond);

void FeaturesAnswerOf400000Members(benchmark::State& state) {
    const std::string text = R"({"features":)" + manyMembers(400'000, R"("tripwires":true)") + "}";
    for (auto _ : state) {
        auto set = vestagon::featureSetFromAnswer(text);
        if (!set || set->on.empty()) std::abort();
        benchmark::DoNotOptimize(set);
    }
}
BENCHMARK(FeaturesAnswerOf400000Members)->Unit(benchmark::kMillisecond);

void parseKeys(benchmark::State& state, const std::vector<std::string>& keys) {
    const std::string text = testsupport::jsonObjectOf(keys);
    for (auto _ : state) {
        auto json = platform::parseJson(text);
        if (!json || json->size() != keys.size()) std::abort();
        benchmark::DoNotOptimize(json);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

void ParseCraftedKeys(benchmark::State& state) {
    parseKeys(state, testsupport::keysSharingOneStringHash(state.range(0)));
}
void ParseOrdinaryKeys(benchmark::State& state) { parseKeys(state, testsupport::ordinaryKeys(state.range(0))); }
BENCHMARK(ParseCraftedKeys)->Arg(64'000)->Arg(128'000)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseOrdinaryKeys)->Arg(64'000)->Arg(128'000)->Unit(benchmark::kMillisecond);

void indexIds(benchmark::State& state, const std::vector<platform::UUID>& ids) {
    std::vector<vestagon::UnlockEvent> list;
    list.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        list.emplace_back(ids[i], platform::Date::fromSince2001(static_cast<double>(i)));
    for (auto _ : state) {
        vestagon::UnlockIndex index;
        index.build(list);
        for (std::size_t i = 0; i < list.size(); ++i)
            if (index.find(list, list[i].id) != i) std::abort();
        benchmark::DoNotOptimize(index);
    }
}

void IndexCraftedIds(benchmark::State& state) { indexIds(state, testsupport::idsSharingOneHash(state.range(0))); }
void IndexOrdinaryIds(benchmark::State& state) { indexIds(state, testsupport::ordinaryIds(state.range(0))); }
BENCHMARK(IndexCraftedIds)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(IndexOrdinaryIds)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
