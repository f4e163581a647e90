// What a test program started on a private bus ends with it, however the program ends.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/PrivateBus.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Left {
    pid_t daemon = -1;
    pid_t service = -1;
    fs::path folder;
};

/// Runs the bus child to its end; what it said it started.
Left runChild(const std::string& how) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = VESTAGON_BUS_CHILD;
    std::vector<char*> argv{program.data(), const_cast<char*>(how.c_str()), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Left left;
    std::istringstream lines(text);
    std::string folder;
    lines >> left.daemon >> left.service >> folder;
    left.folder = folder;
    return left;
}

/// True once the process is gone or only waits to be reaped by whoever inherited it.
bool ends(pid_t pid) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && (line[close + 2] == 'Z' || line[close + 2] == 'X'))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

TEST(PrivateBusTest, WhatAProgramLeavesRunningEndsWithItAndItsFolderGoes) {
    for (std::string how : {"exit", "terminate", "kill"}) {
        Left left = runChild(how);
        ASSERT_GT(left.daemon, 0) << how;
        ASSERT_GT(left.service, 0) << how;
        ASSERT_FALSE(left.folder.empty()) << how;
        EXPECT_TRUE(ends(left.daemon)) << how << ": the bus daemon still runs";
        EXPECT_TRUE(ends(left.service)) << how << ": the service still runs";
        if (how != "kill") {
            EXPECT_FALSE(fs::exists(left.folder)) << how;
            continue;
        }
        // A killed program can remove nothing: the next bus removes its folder.
        testsupport::PrivateBus next;
        EXPECT_FALSE(fs::exists(left.folder)) << how;
        EXPECT_TRUE(fs::exists(next.folder()));
    }
}

}  // namespace
