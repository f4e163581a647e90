// The machine's boot time is remembered per boot, so that setting the calendar clock cannot move it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
