// The crash handler in a real process: a child that crashes by SIGSEGV or by abort leaves a report, and
// the next launch's summary names the signal and the child's own frames, saves "lastCrash" and removes the
// report; a clean exit leaves none.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include "Kestrane/upkeep/CrashWatcher.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TempDir.h"

namespace vestagon {
namespace {

class CrashWatcherTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::filesystem::path reports = dir / "crashes";
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "standard.json");
    testsupport::ChildProcesses children;

    /// Runs the child to its end; the signal that ended it, or 0 for an exit.
    int runChild(const std::string& how) {
        // The sanitizers' own handlers stay out of the child's way.
        testsupport::ScopedEnv asan("ASAN_OPTIONS",
                                    "handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:"
                                    "detect_leaks=0");
        testsupport::ScopedEnv ubsan("UBSAN_OPTIONS", "handle_segv=0:handle_abort=0");
        pid_t pid = children.spawn({VESTAGON_CRASH_CHILD, reports.string(), how}, dir / "child.log");
        int status = 0;
        EXPECT_TRUE(testsupport::waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30)) << how;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

    std::size_t reportCount() {
        std::size_t n = 0;
        std::error_code ec;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(reports, ec)) ++n;
        return n;
    }
};

TEST_F(CrashWatcherTest, ACrashedChildIsSummarisedAtTheNextLaunchAndItsReportRemoved) {
    struct Case {
        const char* how;
        int signal;
        const char* line;
    };
    const Case cases[] = {{"segv", SIGSEGV, "Signal: SIGSEGV (11)"}, {"abort", SIGABRT, "Signal: SIGABRT (6)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        (void)defaults->removeObjectForKey(LastCrash::key);
        platform::Date before = platform::Date::now();
        EXPECT_EQ(runChild(c.how), c.signal);
        ASSERT_EQ(reportCount(), 1u);

        platform::Date now = platform::Date::now();
        CrashWatcher::collectEarlierReports(reports, *defaults, now, "UTC");
        EXPECT_EQ(reportCount(), 0u) << "the report is deleted once read";
        auto crash = LastCrash::load(*defaults);
        ASSERT_TRUE(crash);
        EXPECT_GE(crash->date.secondsSince2001, before.secondsSince2001 - 1);
        EXPECT_LE(crash->date, now);
        EXPECT_NE(crash->summary.find("Vestagon version: 1.5 (212)"), std::string::npos) << crash->summary;
        EXPECT_NE(crash->summary.find(c.line), std::string::npos) << crash->summary;
        EXPECT_NE(crash->summary.find("crash_child + 0x"), std::string::npos) << crash->summary;
        EXPECT_EQ(crash->summary.find("None recorded"), std::string::npos) << crash->summary;

        // The stored form: a number of seconds since 2001.
        auto stored = platform::Json::parse(*defaults->dataForKey(LastCrash::key));
        EXPECT_TRUE(stored["date"].is_number());
    }
}

TEST_F(CrashWatcherTest, ACleanExitLeavesNoReportAndAnEmptyOneIsDropped) {
    EXPECT_EQ(runChild("clean"), 0);
    EXPECT_EQ(reportCount(), 0u);

    // A process that was killed leaves its empty file: dropped without a summary.
    std::filesystem::create_directories(reports);
    (void)platform::writeFileAtomically(reports / "boot-1", std::string_view());
    (void)platform::writeFileAtomically(reports / "boot-2", std::string_view("not a report"));
    CrashWatcher::collectEarlierReports(reports, *defaults, platform::Date::now(), "UTC");
    EXPECT_EQ(reportCount(), 0u);
    EXPECT_FALSE(LastCrash::load(*defaults));
}

TEST_F(CrashWatcherTest, AHostileReportIsReadOnceWithTheFramesTheHandlerWrites) {
    std::filesystem::create_directories(reports);
    std::string text = "vestagon-crash 1\ntime 1767603600.250\nsignal 11\nversion 1.5\nbuild 212\npc 0x1000\nframes\n";
    for (int i = 0; i < 300'000; ++i) text += "0x" + std::to_string(1000 + i) + "\n";
    text += "maps\nend\n";
    ASSERT_TRUE(platform::writeFileAtomically(reports / "boot-long", text));
    ASSERT_EQ(::mkfifo((reports / "boot-pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", reports / "boot-zero");

    CrashWatcher::collectEarlierReports(reports, *defaults, platform::Date::now(), "UTC");
    EXPECT_EQ(reportCount(), 0u) << "every file is gone, read or not";
    auto crash = LastCrash::load(*defaults);
    ASSERT_TRUE(crash);
    EXPECT_NE(crash->summary.find("Signal: SIGSEGV (11)"), std::string::npos) << crash->summary;
    // The interrupted instruction leads, then the frames that follow it in the report.
    EXPECT_NE(crash->summary.find("0   ??? 0x1000\n1   ??? 0x1001\n"), std::string::npos) << crash->summary;
    EXPECT_NE(crash->summary.find("11  ??? 0x1011"), std::string::npos) << crash->summary;
    EXPECT_EQ(crash->summary.find("12  ???"), std::string::npos) << crash->summary;

    auto report = platform::parseCrashReport(text);
    ASSERT_TRUE(report);
    EXPECT_LE(report->frames.size(), 65u) << "more frames than the handler writes were taken";
    auto payload = CrashWatcher::payloadOf(*report);
    ASSERT_EQ(payload.crashes.size(), 1u);
    auto tree = platform::Json::parse(*payload.crashes[0].callStack);
    EXPECT_EQ(tree["callStacks"][0]["callStackRootFrames"].size(), report->frames.size())
        << "the frames are listed flat";
}

}  // namespace
}  // namespace vestagon
