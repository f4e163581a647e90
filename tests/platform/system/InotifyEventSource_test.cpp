// The rule that keeps the user's Library folder out of a watch of a folder above it, and a source with
// nothing to watch.
#include "platform/system/InotifyEventSource.h"

#include <gtest/gtest.h>

#include "tests/support/FakeFileEvents.h"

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

}  // namespace
