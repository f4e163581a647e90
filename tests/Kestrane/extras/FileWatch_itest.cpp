// The live file watch on temporary folders: inotify, the program's own openings, a private recently-used
// list, judged by the open detector as the monitor uses it. Real time, kept short.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "Kestrane/extras/OpenDetector.h"
#include "Kestrane/extras/TripwireDecoy.h"
#include "platform/system/FileOpenRecord.h"
#include "platform/system/InotifyEventSource.h"
#include "tests/Kestrane/extras/ExtrasFixtures.h"
#include "tests/support/TempDir.h"

using namespace vestagon;
using platform::Date;
namespace fs = std::filesystem;

namespace {

WatchTarget target(const char* name, WatchTarget::Kind kind) {
    return {platform::UUID::random(),
            kind,
            name,
            std::nullopt,
            std::nullopt,
            std::nullopt,
            std::nullopt,
            std::nullopt,
            Date::now()};
}

std::string xbel(const std::string& path, const char* visited) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n  <bookmark href=\"file://" + path +
           "\" added=\"2020-01-01T00:00:00.000000Z\" modified=\"2020-01-01T00:00:00.000000Z\" visited=\"" + visited +
           "\"/>\n</xbel>\n";
}

std::string isoNow() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", std::gmtime(&t));
    return text;
}

class FileWatchTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv data{"XDG_DATA_HOME", (dir / "share").string()};
    std::string folder;
    std::string file;
    std::string decoy;
    WatchTarget folderTarget = target("watched", WatchTarget::Kind::folder);
    WatchTarget fileTarget = target("report.txt", WatchTarget::Kind::file);
    WatchTarget decoyTarget = target("Salaries", WatchTarget::Kind::tripwire);
    std::unique_ptr<OpenDetector> detector;
    platform::SerialEventQueue queue{"app.vestagon.watch"};
    platform::InotifyEventSource source;
    std::mutex mutex;
    std::vector<OpenDetector::Result> results;

    void SetUp() override {
        platform::resetFileOpenRecord();
        fs::create_directories(dir / "share");
        fs::create_directories(dir / "watched");
        fs::create_directories(dir / "other");
        folder = fs::canonical(dir / "watched").string();
        extrastest::put(folder + "/inside.odt", "x");
        extrastest::put(dir / "other/report.txt", "x");
        file = fs::canonical(dir / "other/report.txt").string();
        ASSERT_TRUE(writeDecoy(fs::canonical(dir / "other").string(), "Salaries.rtf"));
        decoy = fs::canonical(dir / "other").string() + "/Salaries.rtf";
        detector = std::make_unique<OpenDetector>(
            std::vector<OpenDetector::Watched>{{folderTarget, folder, OpenDetector::Watched::Mode::folder, {}, {}},
                                               {fileTarget, file, OpenDetector::Watched::Mode::file, {}, {}},
                                               {decoyTarget, decoy, OpenDetector::Watched::Mode::decoy,
                                                fs::canonical(dir / "other").string(), "Salaries.rtf"}},
            platform::lastUsedDate, [] { return Date::now(); });
        queue.sync([this] { detector->prime(nullptr); });
        ASSERT_TRUE(source.start(detector->streamPaths(), queue, [this](std::vector<platform::FileEvent> batch) {
            auto r = detector->process(batch);
            std::lock_guard lock(mutex);
            results.push_back(std::move(r));
        }));
        settle();
    }
    void TearDown() override {
        source.stop();
        queue.sync([] {});  // a delivery under way ends before the results go
    }

    /// Lets the events of what was just done arrive (batches are 0.2 s), then takes what was found: waits
    /// up to 3 s for a finding when one is expected, and 0.6 s more for anything after it.
    OpenDetector::Result settle(bool expected = false) {
        for (int i = 0; expected && i < 60; ++i) {
            {
                std::lock_guard lock(mutex);
                if (!results.empty()) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        source.flush();
        queue.sync([] {});  // what the flush handed over has been judged
        OpenDetector::Result all;
        std::lock_guard lock(mutex);
        for (auto& r : results) {
            all.opened.insert(all.opened.end(), r.opened.begin(), r.opened.end());
            all.gone.insert(all.gone.end(), r.gone.begin(), r.gone.end());
            all.needsRebuild = all.needsRebuild || r.needsRebuild;
        }
        results.clear();
        return all;
    }
    static int run(const std::string& command) { return std::system(command.c_str()); }
};

TEST_F(FileWatchTest, ReadingAWatchedFileIsOneOpening) {
    ASSERT_EQ(run("cat '" + file + "' > /dev/null; cat '" + file + "' > /dev/null"), 0);
    auto found = settle(true);
    ASSERT_EQ(found.opened.size(), 1u);
    EXPECT_EQ(found.opened[0].id, fileTarget.id);

    ASSERT_EQ(run("cat '" + folder + "/inside.odt' > /dev/null"), 0);
    found = settle(true);
    ASSERT_EQ(found.opened.size(), 1u);
    EXPECT_EQ(found.opened[0].id, folderTarget.id);
}

TEST_F(FileWatchTest, OpeningASubFolderInsideAWatchedFolderIsOneOpeningAndListingTheFolderIsNone) {
    fs::create_directories(folder + "/Projects");
    (void)settle();  // its creation, before anyone looks into it
    ASSERT_EQ(run("ls '" + folder + "' > /dev/null"), 0);
    EXPECT_TRUE(settle().opened.empty()) << "a listing of the watched folder itself is no opening";

    ASSERT_EQ(run("ls '" + folder + "/Projects' > /dev/null"), 0);
    auto found = settle(true);
    ASSERT_EQ(found.opened.size(), 1u);
    EXPECT_EQ(found.opened[0].id, folderTarget.id);
}

TEST_F(FileWatchTest, AnOpeningRecordedInTheRecentlyUsedListIsOneOpening) {
    // A desktop application writes the list with a new date for the item (it opened it without us seeing).
    extrastest::put(dir / "share/recently-used.xbel.tmp", xbel(folder + "/inside.odt", isoNow().c_str()));
    fs::rename(dir / "share/recently-used.xbel.tmp", dir / "share/recently-used.xbel");
    auto found = settle(true);
    ASSERT_EQ(found.opened.size(), 1u);
    EXPECT_EQ(found.opened[0].id, folderTarget.id);

    // The same date written again is nothing new.
    extrastest::put(dir / "share/recently-used.xbel.tmp", extrastest::contents(dir / "share/recently-used.xbel") + " ");
    fs::rename(dir / "share/recently-used.xbel.tmp", dir / "share/recently-used.xbel");
    EXPECT_TRUE(settle().opened.empty());
}

TEST_F(FileWatchTest, ADeletedDecoyIsGoneAndItsWriteBackIsNoOpening) {
    fs::remove(decoy);
    auto found = settle(true);
    ASSERT_EQ(found.gone.size(), 1u);
    EXPECT_TRUE(found.opened.empty());
    ASSERT_TRUE(writeDecoy(found.gone[0].folder, found.gone[0].fileName));
    found = settle();
    EXPECT_TRUE(found.opened.empty());
    EXPECT_TRUE(found.gone.empty());
    EXPECT_TRUE(fs::exists(decoy));
}

TEST_F(FileWatchTest, ChangingOnlyTheAccessTimeIsNoOpening) {
    ASSERT_EQ(run("touch -c -a -d '2030-01-01 00:00' '" + file + "' '" + folder + "/inside.odt'"), 0);
    EXPECT_TRUE(settle().opened.empty());
}

TEST_F(FileWatchTest, AWatchedFolderThatGoesAsksForARebuild) {
    fs::rename(dir / "watched", dir / "moved");
    EXPECT_TRUE(settle(true).needsRebuild);
}

}  // namespace
