// The program itself: it starts, and a SIGTERM ends it cleanly.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/TempDir.h"

namespace {

TEST(ProgramTest, StartsAndStopsCleanlyOnSigterm) {
    testsupport::TempDir home;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDERR_FILENO);
        close(out[0]);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("HOME", home.path().c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
        execl(VESTAGON_PROGRAM, "Vestagon", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    // Wait until the program says it started (its run loop is up), then ask it to stop.
    std::string said;
    char buffer[512];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (said.find("started") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        said.append(buffer, static_cast<std::size_t>(n));
    }
    ASSERT_NE(said.find("started"), std::string::npos) << said;
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(out[0]);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
