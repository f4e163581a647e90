// The watch monitor as the program builds it: the shared watch list, inotify on its own queue and the live
// runtime. A watched file another program reads is a hit on the main actor; a kind the service does not
// allow is left out; a rebuild and a stop during a long baseline leave the main thread free. Real time, kept
// short.
#include "Kestrane/extras/WatchMonitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "tests/Kestrane/extras/ExtrasFixtures.h"
#include "tests/support/FakeBookmarks.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/TempDir.h"

namespace vestagon {
namespace {

namespace fs = std::filesystem;

class WatchMonitorLiveTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::vector<WatchHit> hits;
    std::shared_ptr<WatchMonitor> monitor;

    void SetUp() override { testsupport::ensureLiveRuntime(); }
    void TearDown() override {
        if (monitor) monitor->stop();
    }

    /// A file on the shared list, watched by a live monitor that allows files only when `filesAllowed`.
    std::string watchedFile(bool filesAllowed) {
        extrastest::put(dir / "report.txt", "figures");
        std::string path = fs::canonical(dir / "report.txt").string();
        EXPECT_EQ(WatchList::shared().addFileOrFolder(path), std::nullopt);
        monitor = WatchMonitor::live(
            [filesAllowed](WatchTarget::Kind kind) { return kind == WatchTarget::Kind::file ? filesAllowed : true; },
            std::nullopt);
        monitor->onTrigger = [this](const WatchHit& hit) { hits.push_back(hit); };
        monitor->start();
        testsupport::turnLoop(0.5);  // the watch is set up on its queue
        return path;
    }
    static void readElsewhere(const std::string& path) {
        ASSERT_EQ(std::system(("cat '" + path + "' > /dev/null").c_str()), 0);
    }
};

TEST_F(WatchMonitorLiveTest, AWatchedFileReadByAnotherProgramIsAHit) {
    auto path = watchedFile(true);
    readElsewhere(path);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !hits.empty(); }, 5));
    EXPECT_EQ(hits[0].target.displayName, "report.txt");
    testsupport::turnLoop(0.5);
    EXPECT_EQ(hits.size(), 1u) << "one opening, one hit";
}

TEST_F(WatchMonitorLiveTest, AFileTheServiceDoesNotAllowIsNotWatched) {
    auto path = watchedFile(false);
    readElsewhere(path);
    testsupport::turnLoop(1.5);
    EXPECT_TRUE(hits.empty());
}

TEST_F(WatchMonitorLiveTest, ARebuildAndAStopDuringALongBaselineLeaveTheMainThreadFree) {
    fs::create_directories(dir / "Downloads");
    fs::create_directories(dir / "Pictures");
    auto list = std::make_shared<WatchList>(dir / "watch-list.json", std::nullopt,
                                            std::make_shared<testsupport::FakeBookmarks>());
    ASSERT_EQ(list->addFileOrFolder((dir / "Downloads").string()), std::nullopt);
    // A baseline as long as the test makes it: the first listing waits to be let go, then every listing names
    // 100,000 items.
    std::promise<void> begun, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> listings{0}, looked{0};
    auto queue = std::make_shared<platform::SerialEventQueue>("test.watch");
    WatchMonitor::Parts parts;
    parts.list = list;
    parts.source = platform::makeFileEventSource();
    parts.queue = queue;
    parts.lastUsed = [&](const std::string&) {
        ++looked;
        return std::optional<platform::Date>();
    };
    parts.listFolder = [&](const std::string& folder) {
        if (listings++ == 0) begun.set_value();
        released.wait();
        return std::vector<std::string>(100'000, folder + "/item");
    };
    monitor = std::make_shared<WatchMonitor>(std::move(parts));
    monitor->start();
    ASSERT_EQ(begun.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);

    // The main thread rebuilds the watch (the list changed) and stops it while the baseline runs; a main thread
    // that waits for the baseline is let go after 5 s.
    std::promise<void> mainDone;
    std::atomic<bool> waited{false};
    std::thread watchdog([&, done = mainDone.get_future()] {
        if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return;
        waited = true;
        release.set_value();
    });
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(list->addFileOrFolder((dir / "Pictures").string()), std::nullopt);
    ASSERT_TRUE(testsupport::waitUntil([&] { return monitor->generation() > 1; }, 2));
    monitor->stop();
    const std::chrono::duration<double> blocked = std::chrono::steady_clock::now() - start;
    mainDone.set_value();
    watchdog.join();
    if (!waited) release.set_value();
    queue->sync([] {});
    EXPECT_FALSE(waited) << "the main thread waited " << blocked.count() << " s for the baseline";
    RecordProperty("main_thread_held_ms", static_cast<int>(blocked.count() * 1000));
    EXPECT_EQ(looked, 0) << "the abandoned baselines went on through their items";
}

}  // namespace
}  // namespace vestagon
