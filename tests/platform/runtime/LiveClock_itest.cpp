// The machine's boot time is remembered per boot, so that setting the calendar clock cannot move it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/runtime/Clock.h"
#include "tests/support/TempDir.h"

namespace {

std::string bootID() {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
}

// Runs `body` in a child process (the clock keeps what it read for the life of a process).
template <class F>
bool inChild(F body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body() ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(LiveClockTest, BootTimeIsTheOneRememberedForThisBoot) {
    if (bootID().empty()) GTEST_SKIP() << "no boot id on this machine";
    testsupport::TempDir cache;
    std::filesystem::create_directories(cache / "vestagon");
    {
        std::ofstream out(cache / "vestagon" / "boot-time");
        out << bootID() << " 1234567890\n";
    }
    EXPECT_TRUE(inChild([&] {
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        return platform::LiveClock().bootTimeSince1970() == 1234567890.0;
    }));
}

TEST(LiveClockTest, ARememberedTimeOfAnotherBootIsMeasuredAgainAndReplaced) {
    if (bootID().empty()) GTEST_SKIP() << "no boot id on this machine";
    testsupport::TempDir cache;
    std::filesystem::create_directories(cache / "vestagon");
    {
        std::ofstream out(cache / "vestagon" / "boot-time");
        out << "another-boot 1234567890\n";
    }
    EXPECT_TRUE(inChild([&] {
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        double bootTime = platform::LiveClock().bootTimeSince1970();
        timespec real{}, sinceBoot{};
        clock_gettime(CLOCK_REALTIME, &real);
        clock_gettime(CLOCK_BOOTTIME, &sinceBoot);
        return std::fabs(bootTime - static_cast<double>(real.tv_sec - sinceBoot.tv_sec)) <= 2;
    }));
    std::ifstream in(cache / "vestagon" / "boot-time");
    std::string storedBoot;
    in >> storedBoot;
    EXPECT_EQ(storedBoot, bootID());
}

// The file is the program's own: 0600, through a temporary of its own, and a link planted at its name or at
// the old fixed temporary's is replaced or left alone, never written through.
TEST(LiveClockTest, TheRememberedTimeIsWrittenPrivatelyAndThroughNoLink) {
    if (bootID().empty()) GTEST_SKIP() << "no boot id on this machine";
    testsupport::TempDir cache;
    std::filesystem::create_directories(cache / "vestagon");
    {
        std::ofstream out(cache / "elsewhere");
        out << "untouched\n";
    }
    std::filesystem::create_symlink(cache / "elsewhere", cache / "vestagon" / "boot-time.new");
    std::filesystem::create_symlink(cache / "elsewhere", cache / "vestagon" / "boot-time");
    EXPECT_TRUE(inChild([&] {
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        ::umask(022);
        return platform::LiveClock().bootTimeSince1970() > 0;
    }));
    std::ifstream elsewhere(cache / "elsewhere");
    std::string text;
    std::getline(elsewhere, text);
    EXPECT_EQ(text, "untouched");
    const auto file = cache / "vestagon" / "boot-time";
    ASSERT_FALSE(std::filesystem::is_symlink(file));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(file);
    std::string storedBoot;
    in >> storedBoot;
    EXPECT_EQ(storedBoot, bootID());
}

}  // namespace
