// The rule that keeps the user's Library folder out of a watch of a folder above it, a source with nothing to
// watch, and a flush and a stop that never wait for the queue.
#include "platform/system/InotifyEventSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>

#include "tests/support/FakeFileEvents.h"
#include "tests/support/TempDir.h"

namespace {

TEST(InotifyEventSourceTest, TheLibraryFolderIsLeftOutOnlyUnderAWatchedFolderAboveIt) {
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::vector<std::string> excluded;
    } cases[] = {
        {"the home folder alone", {"/Users/x"}, {"/Users/x/Library"}},
        {"the home folder with a trailing slash", {"/Users/x/"}, {"/Users/x/Library"}},
        {"the home folder and a folder inside Library", {"/Users/x", "/Users/x/Library/Mail"}, {}},
        {"the home folder and Library itself", {"/Users/x", "/Users/x/Library"}, {}},
        {"a folder that only starts like the home folder", {"/Users/xy"}, {}},
        {"the root", {"/"}, {"/Users/x/Library"}},
        {"a folder elsewhere", {"/srv/data"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::exclusionPaths(c.paths, "/Users/x"), c.excluded) << c.name;
}

TEST(InotifyEventSourceTest, NothingToWatchIsWatchingAndStopDoesNothing) {
    platform::InotifyEventSource source;
    testsupport::InlineEventQueue queue;
    EXPECT_TRUE(source.start({}, queue, [](std::vector<platform::FileEvent>) { FAIL(); }));
    source.flush();
    source.stop();
}

TEST(InotifyEventSourceTest, AFlushAndAStopWhileTheQueueRunsALongJobLeaveTheCallerFree) {
    testsupport::TempDir dir;
    platform::SerialEventQueue queue("test.watch");
    platform::InotifyEventSource source;
    ASSERT_TRUE(source.start({dir.path().string()}, queue, [](std::vector<platform::FileEvent>) {}));
    // The queue's job runs until the test lets it end, as a large folder's baseline does.
    std::promise<void> release;
    queue.async([ended = release.get_future().share()] { ended.wait(); });
    std::ofstream(dir / "new.txt") << "x";  // something for the flush to hand over

    // The caller (the main actor) flushes and stops meanwhile; it is let go after 5 s at most if it waits.
    auto caller = std::async(std::launch::async, [&] {
        source.flush();
        source.stop();
    });
    const bool free = caller.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    release.set_value();
    caller.wait();
    queue.sync([] {});
    EXPECT_TRUE(free) << "the flush or the stop waited for the job on the queue";
}

}  // namespace
