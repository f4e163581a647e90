// A quit in the middle of the file watch's baseline of a large watched folder: the system's quit (logind's
// PrepareForShutdown, and a SIGTERM from the user's service manager) ends the guarded program at once and
// cleanly, under the sanitizers: the baseline stops at its next item, the watch's queue is joined before the
// runtime goes, and nothing runs on into what exit() destroys.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "Kestrane/extras/SecurityScopedBookmarks.h"
#include "Kestrane/extras/WatchList.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/LogindMock.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::waitFor;

// Enough items that the baseline of them lasts many times as long as the quit, in any build.
constexpr int kItems = 300'000;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// A folder of `count` empty files, made as a downloads folder fills.
void fillFolder(const fs::path& folder, int count) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const auto path = folder / ("item-" + std::to_string(i) + ".bin");
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << path;
        ::close(fd);
    }
}

TEST(QuitMidWorkTest, TheSystemsQuitDuringALargeFoldersBaselineEndsTheProgramAtOnceAndCleanly) {
    testsupport::PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = testsupport::GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    testsupport::GuardedProgram program(desktop);
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    ASSERT_TRUE(program.stop(SIGKILL, 5).has_value());

    // The owner watches a large folder; the watch list is read at start.
    const auto folder = desktop.home() / "Downloads";
    ASSERT_NO_FATAL_FAILURE(fillFolder(folder, kItems));
    {
        vestagon::WatchList list(desktop.dataFolder() / "watch-list.json", std::nullopt,
                                 std::make_shared<vestagon::SecurityScopedBookmarks>());
        ASSERT_EQ(list.addFileOrFolder(fs::canonical(folder).string()), std::nullopt);
    }
    // The test plays the user's service manager: its SIGTERM is the system's, as at a logout.
    testsupport::ScopedEnv manager("MANAGERPID", std::to_string(::getpid()));
    // The sanitizers still report any use of freed memory, but not the leaks of the desktop's libraries, whose
    // report would set the exit status.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    testsupport::ScopedEnv noLeakReport("ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0");
    testsupport::LogindMock logind(desktop.systemBus().address(), "e2e-quit-logind");

    struct Case {
        const char* name;
        std::function<bool()> quit;
    } cases[] = {
        {"logind's PrepareForShutdown", [&] { return logind.emitSignal("PrepareForShutdown", true).empty(); }},
        {"a SIGTERM from the service manager", [&] { return program.signal(SIGTERM); }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(program.start()) << c.name << ": " << program.failure();
        ASSERT_TRUE(waitFor(
            [&] { return program.log().find("watch: a watched folder's baseline begins") != std::string::npos; }, 60))
            << c.name << "\n"
            << program.log();
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(c.quit()) << c.name;
        const auto status = program.exited(20);
        const double took = secondsSince(asked);
        const auto log = program.log();
        ASSERT_TRUE(status.has_value()) << c.name << ": still running\n" << log;
        EXPECT_EQ(*status, 0) << c.name << "\n" << log;
        EXPECT_NE(log.find("quit: stopped"), std::string::npos) << c.name << "\n" << log;
        EXPECT_NE(log.find("watch: a watched folder's baseline stopped after"), std::string::npos)
            << c.name << ": the quit did not come during the baseline\n"
            << log;
        // A second or two; the sanitizers on a busy machine take up to twice that.
        EXPECT_LT(took, 5.0) << c.name;
        std::cout << "[ figure   ] " << c.name << " during a baseline of " << kItems << " items -> exit: " << took
                  << " s\n";
    }
}

}  // namespace
