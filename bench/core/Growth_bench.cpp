// How the store's costs grow with the history: 100, 1,000 and 10,000 kept unlocks, each as the guard keeps them
// (three photos on their way to the vault, a clip, a place), in turn in every round.
//
//  - start-up's part of the state: a store over a folder whose state.json holds them, launched (state.json
//    read, the unlocks restored, the launch steps run), against a bare parse of the same bytes; the goal is
//    that 10 times the unlocks cost at most 10 times as much;
//  - the heap the launched store holds at rest, with the widget's pipeline and the Dashboard's facts fed from
//    it, per unlock, against the heap of the state that the load gives (goal: at most 1.5 kB per unlock);
//  - a change's cost on the main thread: one kept unlock changed, its save and the turn of the loop after it,
//    the program's way (the widget's pipeline sees the change), against the write of the whole state.json that
//    the change leads to (goal: it does not grow with the history, and the main thread never waits on the
//    write).
//
// Wall time on a shared machine swings: each figure is the median of the rounds, and the ratios are taken
// within a round.
//
//     bench_core_growth [--rounds=N]
#include <malloc.h>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Kestrane/app/WidgetPublisher.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/views/advanced/DashboardPane.h"
#include "bench/support/StoreStandIns.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"

namespace {

namespace fs = std::filesystem;
using vestagon::KestraneStore;
using vestagon::PhotoVault;
using vestagon::SavedState;
using vestagon::UnlockEvent;

const std::vector<int> counts = {100, 1000, 10000};

class DiscardingSink final : public platform::LogSink {
public:
    void write(const platform::LogRecord&) override {}
};

/// An unlock as the guard keeps them.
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

/// A folder whose state.json holds `count` unlocks, newest first.
struct Folder {
    fs::path root;
    std::string bytes;

    Folder(const fs::path& at, int count) : root(at) {
        fs::create_directories(root);
        SavedState state;
        for (int i = count - 1; i >= 0; --i) state.events.push_back(keptUnlock(i));
        PhotoVault vault(root);
        if (!vault.saveState(state)) std::abort();
        auto read = platform::readFile(root / "state.json");
        if (!read.ok()) std::abort();
        bytes = platform::stringFrom(*read.data);
    }
};

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator stands in for malloc's, and keeps the count.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
std::size_t heapInUse() { return __sanitizer_get_current_allocated_bytes(); }
#else
std::size_t heapInUse() { return mallinfo2().uordblks; }
#endif

double millisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void turns() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The same program measures the code before the store wrote off the main thread and kept the Dashboard's facts
// small, and after.
#if __has_include("Kestrane/core/StateSaver.h")
/// Waits, untimed, until state.json holds the store's last change.
void writesDone(KestraneStore& store) { store.finishSaving(); }
using DashboardUnlocks = vestagon::DashboardUnlocks;
DashboardUnlocks dashboardUnlocks(const std::vector<UnlockEvent>& events) { return DashboardUnlocks::of(events); }
#else
void writesDone(KestraneStore&) {}  // saves were written before save() returned
using DashboardUnlocks = std::vector<UnlockEvent>;
DashboardUnlocks dashboardUnlocks(const std::vector<UnlockEvent>& events) { return events; }
#endif

/// A launched store over `folder`, with the widget's pipeline and the Dashboard's facts fed from it.
struct Launched {
    std::shared_ptr<KestraneStore> store;
    std::shared_ptr<vestagon::WidgetPublisher> widget;
    platform::Published<bool> video{false};
    DashboardUnlocks dashboard;

    explicit Launched(const Folder& folder) {
        store = benchsupport::standInStore(std::make_shared<PhotoVault>(folder.root));
        store->launch();
    }
    void feed() {
        widget = std::make_shared<vestagon::WidgetPublisher>(vestagon::WidgetPublisher::Outputs{});
        widget->start(vestagon::WidgetPublisher::Inputs::of(store, video.publisher()));
        dashboard = dashboardUnlocks(store->events.get());
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Row {
    std::vector<double> launch, parse, change, write, heap, loaded;
};

/// One round at one size.
void measure(const Folder& folder, std::size_t count, Row& row) {
    // Start-up's part: the bare parse, and the launch.
    row.parse.push_back(millisecondsOf([&] {
        if (nlohmann::json::parse(folder.bytes).is_null()) std::abort();
    }));
    malloc_trim(0);
    const std::size_t before = heapInUse();
    std::unique_ptr<Launched> launched;
    row.launch.push_back(millisecondsOf([&] { launched = std::make_unique<Launched>(folder); }));
    launched->feed();
    // The widget's wait, and anything else the launch posted.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < settle) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    writesDone(*launched->store);
    row.heap.push_back(static_cast<double>(heapInUse() - before) / static_cast<double>(count));

    // A change: one kept unlock changed as an alert's answer changes it, its save, and the turn of the loop
    // after it.
    const platform::UUID changed = launched->store->events.get()[count / 2].id;
    row.change.push_back(millisecondsOf([&] {
        (void)launched->store->updateEvent(changed,
                                           [](UnlockEvent& e) { e.alert = UnlockEvent::AlertState::rejected; });
        launched->store->save(false);
        turns();
    }));
    writesDone(*launched->store);
    const SavedState state = PhotoVault(folder.root).loadState();
    row.write.push_back(millisecondsOf([&] {
        if (!PhotoVault(folder.root).saveState(state)) std::abort();
    }));
    launched.reset();

    malloc_trim(0);
    const std::size_t bare = heapInUse();
    auto loaded = std::make_unique<SavedState>(PhotoVault(folder.root).loadState());
    row.loaded.push_back(static_cast<double>(heapInUse() - bare) / static_cast<double>(count));
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QCoreApplication app(argc, argv);
    platform::LiveRuntime runtime;
    platform::setLogSink(std::make_shared<DiscardingSink>());
    const fs::path root = fs::temp_directory_path() / ("bench-growth-" + std::to_string(::getpid()));
    std::vector<std::unique_ptr<Folder>> folders;
    for (int count : counts) folders.push_back(std::make_unique<Folder>(root / std::to_string(count), count));

    std::vector<Row> rows(counts.size());
    std::vector<double> launchRatios, parseRatios, changeRatios;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        Row warm;
        measure(*folders[i], static_cast<std::size_t>(counts[i]), warm);
    }
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < counts.size(); ++k) {
            const std::size_t i = round % 2 ? counts.size() - 1 - k : k;
            measure(*folders[i], static_cast<std::size_t>(counts[i]), rows[i]);
        }
        launchRatios.push_back(rows[2].launch.back() / rows[1].launch.back());
        parseRatios.push_back(rows[2].parse.back() / rows[1].parse.back());
        changeRatios.push_back(rows[2].change.back() / rows[1].change.back());
    }
    const double bytesRatio = static_cast<double>(folders[2]->bytes.size()) /
                              static_cast<double>(folders[1]->bytes.size());
    std::printf("state.json: %zu / %zu / %zu bytes at 100 / 1,000 / 10,000 unlocks\n", folders[0]->bytes.size(),
                folders[1]->bytes.size(), folders[2]->bytes.size());
    std::printf(
        "start-up, the state's part (launch over state.json): %.1f / %.1f / %.1f ms; bare parse %.1f / "
        "%.1f / %.1f ms (medians of %d); 10,000 to 1,000 ratio %.2f, the file's %.2f, the bare parse's "
        "%.2f (goal: at most the file's)\n",
        median(rows[0].launch), median(rows[1].launch), median(rows[2].launch), median(rows[0].parse),
        median(rows[1].parse), median(rows[2].parse), rounds, median(launchRatios), bytesRatio, median(parseRatios));
    std::printf(
        "resting heap per unlock (launched store, widget pipeline, Dashboard facts): %.0f / %.0f / %.0f "
        "bytes; the loaded state's %.0f / %.0f / %.0f bytes (goal: at most 1,500 bytes)\n",
        median(rows[0].heap), median(rows[1].heap), median(rows[2].heap), median(rows[0].loaded),
        median(rows[1].loaded), median(rows[2].loaded));
    std::printf(
        "a change on the main thread (one unlock changed, its save and the loop's turn): %.2f / %.2f / %.2f ms; the "
        "whole "
        "state.json write it leads to %.1f / %.1f / %.1f ms; 10,000 to 1,000 ratio %.2f (goal: the main "
        "thread never waits on the write)\n",
        median(rows[0].change), median(rows[1].change), median(rows[2].change), median(rows[0].write),
        median(rows[1].write), median(rows[2].write), median(changeRatios));
    folders.clear();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
