// The watch monitor on virtual time: the application rules, the file quiet time, the features, rebuilds
// merged and dropped, findings of an old watch, batches after a stop and decoys written back.
#include "Kestrane/extras/WatchMonitor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "Kestrane/extras/TripwireDecoy.h"
#include "platform/system/AppActivity.h"
#include "tests/Kestrane/extras/ExtrasFixtures.h"
#include "tests/support/FakeBookmarks.h"
#include "tests/support/FakeFileEvents.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

using namespace vestagon;
using platform::Date;
namespace fs = std::filesystem;
namespace flag = platform::file_event_flag;

namespace {

class WatchMonitorTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<testsupport::FakeBookmarks> bookmarks = std::make_shared<testsupport::FakeBookmarks>();
    std::shared_ptr<WatchList> list = std::make_shared<WatchList>(dir / "watch-list.json", std::nullopt, bookmarks);
    std::shared_ptr<testsupport::FakeFileEventSource> source = std::make_shared<testsupport::FakeFileEventSource>();
    platform::NoticeCenter workspace;
    std::map<std::string, Date> used;
    std::optional<std::string> front;
    bool watched = true;
    bool tripwires = true;
    platform::Subject<platform::Unit> featureChanges;
    std::vector<WatchHit> hits;
    std::shared_ptr<WatchMonitor> monitor;

    void SetUp() override {
        WatchMonitor::Parts parts;
        parts.list = list;
        parts.source = source;
        parts.queue = std::make_shared<testsupport::InlineEventQueue>();
        parts.workspace = &workspace;
        parts.bundleID = [](const platform::Notice& n) -> std::optional<std::string> {
            if (auto* id = n.get<std::string>(platform::app_notice::applicationKey)) return *id;
            return std::nullopt;
        };
        parts.frontmost = [this] { return front; };
        parts.ownBundleID = "com.quorix.vestagon";
        parts.lastUsed = [this](const std::string& p) -> std::optional<Date> {
            auto it = used.find(p);
            return it == used.end() ? std::nullopt : std::optional(it->second);
        };
        parts.now = [] { return Date::now(); };
        parts.allows = [this](WatchTarget::Kind k) { return k == WatchTarget::Kind::tripwire ? tripwires : watched; };
        parts.allowChanges = featureChanges.publisher();
        monitor = std::make_shared<WatchMonitor>(std::move(parts));
        monitor->onTrigger = [this](const WatchHit& hit) { hits.push_back(hit); };
    }

    std::string real(const fs::path& p) { return fs::canonical(p).string(); }
    std::string addFile(const std::string& name) {
        extrastest::put(dir / "files" / name, "text");
        EXPECT_EQ(list->addFileOrFolder((dir / "files" / name).string()), std::nullopt);
        return real(dir / "files" / name);
    }
    void app(const char* notice, const std::string& id) {
        workspace.post(notice, {{platform::app_notice::applicationKey, id}});
    }
    void launch(const std::string& id) { app(platform::app_notice::didLaunchApplication, id); }
    void activate(const std::string& id) { app(platform::app_notice::didActivateApplication, id); }
    /// Someone opens the file now; the source reports it.
    void open(const std::string& path) {
        used[path] = Date::now();
        source->send({{path, flag::itemXattrMod}});
        rt.runUntilIdle();
    }
    std::vector<std::string> hitNames() const {
        std::vector<std::string> out;
        for (const auto& h : hits) out.push_back(h.target.displayName);
        return out;
    }
};

TEST_F(WatchMonitorTest, ALaunchAndItsActivationCountOnceAndAppsShareTheQuietTime) {
    ASSERT_EQ(list->addApp("org.example.Editor", "Editor"), std::nullopt);
    ASSERT_EQ(list->addApp("org.example.mail", "Mail"), std::nullopt);
    monitor->start();
    EXPECT_TRUE(source->starts.empty()) << "only applications: no file watch";

    launch("org.example.editor");
    rt.advance(0.5);
    activate("ORG.EXAMPLE.EDITOR");
    EXPECT_EQ(hitNames(), std::vector<std::string>{"Editor"});
    EXPECT_EQ(hits[0].at, list->targets.get()[0].lastSeenUsedDate);

    rt.advance(0.5);  // 1.0 s after the accepted one
    launch("org.example.mail");
    EXPECT_EQ(hits.size(), 1u);
    rt.advance(0.6);  // 1.6 s after it
    launch("org.example.mail");
    EXPECT_EQ(hitNames(), (std::vector<std::string>{"Editor", "Mail"}));
    launch("org.example.unwatched");
    app(platform::app_notice::didLaunchApplication, "");
    EXPECT_EQ(hits.size(), 2u);
}

TEST_F(WatchMonitorTest, BringingBackTheAppThatWasInFrontBeforeTheLockIsNoOpening) {
    ASSERT_EQ(list->addApp("org.example.editor", "Editor"), std::nullopt);
    ASSERT_EQ(list->addApp("org.example.mail", "Mail"), std::nullopt);
    front = "org.example.editor";
    monitor->start();

    activate(platform::app_notice::loginWindowID);  // the screen locks
    rt.advance(10);
    activate("org.example.editor");  // unlocked: the editor comes back
    EXPECT_TRUE(hits.empty());

    activate(platform::app_notice::loginWindowID);
    rt.advance(10);
    activate("org.example.mail");  // another application after the lock is an opening
    EXPECT_EQ(hitNames(), std::vector<std::string>{"Mail"});
}

TEST_F(WatchMonitorTest, TurnedOnFromItsOwnWindowTheFirstActivationIsAReturnButALaunchCounts) {
    ASSERT_EQ(list->addApp("org.example.editor", "Editor"), std::nullopt);
    ASSERT_EQ(list->addApp("org.example.mail", "Mail"), std::nullopt);
    front = "com.quorix.vestagon";
    monitor->start();
    activate("org.example.editor");
    EXPECT_TRUE(hits.empty());
    activate("com.quorix.vestagon.settings");
    launch("org.example.mail");
    EXPECT_EQ(hitNames(), std::vector<std::string>{"Mail"});
}

TEST_F(WatchMonitorTest, AFileIsQuietForThreeSecondsAndTwoFilesAreBothReported) {
    auto a = addFile("a.txt");
    auto b = addFile("b.txt");
    monitor->start();
    ASSERT_EQ(source->starts.back(), (std::vector<std::string>{a, b}));

    open(a);
    open(b);
    EXPECT_EQ(hitNames(), (std::vector<std::string>{"a.txt", "b.txt"}));
    rt.advance(2.9);
    open(a);
    EXPECT_EQ(hits.size(), 2u);
    rt.advance(0.2);
    open(a);
    EXPECT_EQ(hits.size(), 3u);
    EXPECT_EQ(source->starts.size(), 1u) << "marking used rebuilds nothing";
}

TEST_F(WatchMonitorTest, AFeatureTurnedOffStillStartsTheQuietTimeAndLeavesItsTargetsOut) {
    auto a = addFile("a.txt");
    ASSERT_EQ(list->createTripwire("Salaries", (dir / "files").string()), std::nullopt);
    monitor->start();
    watched = false;
    open(a);  // found by the watch built before the change
    EXPECT_TRUE(hits.empty());
    EXPECT_FALSE(list->targets.get()[0].lastSeenUsedDate);

    featureChanges.send({});
    rt.runUntilIdle();
    EXPECT_EQ(source->starts.back(), std::vector<std::string>{real(dir / "files") + "/Salaries.rtf"});
    watched = true;
    featureChanges.send({});
    rt.runUntilIdle();
    rt.advance(1.0);
    open(a);
    EXPECT_TRUE(hits.empty()) << "the quiet time began with the refused opening";
    rt.advance(2.0);
    open(a);
    EXPECT_EQ(hits.size(), 1u);
}

TEST_F(WatchMonitorTest, RebuildRequestsFromBatchesAreMergedOverOneSecond) {
    auto a = addFile("a.txt");
    monitor->start();
    for (int i = 0; i < 3; ++i) {
        source->send({{real(dir / "files"), flag::rootChanged}});
        rt.runUntilIdle();
        rt.advance(0.3);
    }
    EXPECT_EQ(source->starts.size(), 1u);
    rt.advance(0.1);
    EXPECT_EQ(source->starts.size(), 2u);
    rt.advance(5);
    EXPECT_EQ(source->starts.size(), 2u);

    // A watched file moved away: one rebuild a second later, which leaves it out (moves are not followed).
    fs::rename(dir / "files/a.txt", dir / "a.txt");
    source->send({{a, flag::itemRenamed}});
    rt.runUntilIdle();
    auto generation = monitor->generation();
    rt.advance(1.0);
    EXPECT_EQ(monitor->generation(), generation + 2);
    EXPECT_FALSE(source->running());
}

TEST_F(WatchMonitorTest, FindingsOfAWatchThatWasReplacedCountOnlyForTargetsStillListed) {
    auto a = addFile("a.txt");
    auto b = addFile("b.txt");
    monitor->start();
    used[a] = Date::now();
    used[b] = Date::now();
    source->pending = {{a, flag::itemXattrMod}, {b, flag::itemXattrMod}};
    list->removeTarget(list->targets.get()[1].id);  // the list changes while the events are in flight
    rt.runUntilIdle();
    EXPECT_EQ(source->flushes, 1);
    EXPECT_EQ(hitNames(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(source->starts.back(), std::vector<std::string>{a});
}

TEST_F(WatchMonitorTest, ABatchOnItsWayWhenTheGuardTurnsOffIsDropped) {
    auto a = addFile("a.txt");
    monitor->start();
    used[a] = Date::now();
    source->send({{a, flag::itemXattrMod}});  // judged, and on its way to the main actor
    monitor->stop();
    rt.runUntilIdle();
    EXPECT_TRUE(hits.empty());
    EXPECT_FALSE(source->running());
    monitor->stop();
    monitor->start();
    monitor->start();
    EXPECT_EQ(source->starts.size(), 2u);
    EXPECT_EQ(bookmarks->started, bookmarks->stopped + 1) << "access held only while watching";
}

TEST_F(WatchMonitorTest, AMissingDecoyIsWrittenBackWithoutAHitAndNothingIsWrittenOver) {
    fs::create_directories(dir / "files");
    ASSERT_EQ(list->createTripwire("Salaries", (dir / "files").string()), std::nullopt);
    auto decoy = dir / "files/Salaries.rtf";
    fs::remove(decoy);
    monitor->start();  // written back at the build of the watch
    EXPECT_EQ(extrastest::contents(decoy), platform::stringFrom(decoyRTF()));

    fs::remove(decoy);
    source->send({{real(dir / "files") + "/Salaries.rtf", flag::itemRemoved}});
    rt.runUntilIdle();
    EXPECT_EQ(extrastest::contents(decoy), platform::stringFrom(decoyRTF()));
    EXPECT_TRUE(hits.empty());

    // Someone's own file in its place stays as it is.
    fs::remove(decoy);
    extrastest::put(decoy, "mine");
    featureChanges.send({});
    rt.runUntilIdle();
    EXPECT_EQ(extrastest::contents(decoy), "mine");
}

TEST_F(WatchMonitorTest, AWatchThatCannotStartLeavesApplicationsWatched) {
    addFile("a.txt");
    ASSERT_EQ(list->addApp("org.example.editor", "Editor"), std::nullopt);
    source->failStart = true;
    monitor->start();
    launch("org.example.editor");
    EXPECT_EQ(hitNames(), std::vector<std::string>{"Editor"});
}

TEST_F(WatchMonitorTest, AStaleBookmarkIsMadeAgainWithoutARebuild) {
    auto a = addFile("a.txt");
    bookmarks->staleResolve.insert(a);
    auto before = list->targets.get()[0].bookmark;
    extrastest::put(dir / "new.txt", "a new file with an inode of its own");
    fs::rename(dir / "new.txt", a);
    monitor->start();
    rt.runUntilIdle();
    EXPECT_NE(list->targets.get()[0].bookmark, before);
    EXPECT_EQ(source->starts.size(), 1u);
}

}  // namespace
