// The watch monitor as the program builds it: the shared watch list, inotify on its own queue and the live
// runtime. A watched file another program reads is a hit on the main actor; a kind the service does not
// allow is left out. Real time, kept short.
#include "Kestrane/extras/WatchMonitor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/Kestrane/extras/ExtrasFixtures.h"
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

}  // namespace
}  // namespace vestagon
