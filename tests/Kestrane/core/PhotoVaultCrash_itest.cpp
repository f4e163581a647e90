// A process killed in the middle of saving leaves state.json whole: the old state or the new one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "Kestrane/core/PhotoVault.h"
#include "platform/foundation/Logger.h"
#include "tests/Kestrane/core/CoreFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace coretest;
using vestagon::PhotoVault;
using vestagon::SavedState;
using Clock = std::chrono::steady_clock;

/// A state big enough that writing it takes a while: `count` copies of the full unlock.
SavedState bigState(int count, bool armed) {
    SavedState state;
    if (armed) state.armedAt = kNine;
    for (int i = 0; i < count; ++i) {
        UnlockEvent event = fullEvent();
        event.id = platform::UUID::random();
        state.events.push_back(event);
    }
    return state;
}

TEST(PhotoVaultCrash, AKilledSaveLeavesTheOldOrTheNewFile) {
    platform::ScopedLogCapture quiet;
    testsupport::TempDir dir;
    const SavedState first = bigState(60, false);
    const SavedState second = bigState(90, true);
    std::mt19937 random(20260105);
    int sawFirst = 0;
    int sawSecond = 0;

    for (int round = 0; round < 20; ++round) {
        {
            PhotoVault vault(dir.path(), [] { return kNine; });
            vault.loadState();
            ASSERT_TRUE(vault.saveState(first));
        }
        int saved[2];
        ASSERT_EQ(pipe(saved), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves the two states by turns, telling the parent after each save, until it is killed.
            close(saved[0]);
            PhotoVault vault(dir.path(), [] { return kNine; });
            for (bool flip = true;; flip = !flip) {
                (void)vault.saveState(flip ? second : first);  // the parent reads what reached the disk
                (void)!write(saved[1], "s", 1);
            }
        }
        close(saved[1]);
        // Time one save, then kill the child somewhere inside one of the next two.
        char byte;
        ASSERT_EQ(read(saved[0], &byte, 1), 1);
        auto start = Clock::now();
        ASSERT_EQ(read(saved[0], &byte, 1), 1);
        auto oneSave = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        std::uniform_int_distribution<long> into(0, 2 * oneSave.count());
        std::this_thread::sleep_for(std::chrono::microseconds(into(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(saved[0]);
        ASSERT_TRUE(WIFSIGNALED(status));

        PhotoVault vault(dir.path(), [] { return kNine; });
        SavedState loaded = vault.loadState();
        ASSERT_EQ(vault.loaded(), PhotoVault::StateLoad::read()) << "round " << round;
        if (loaded == first) {
            ++sawFirst;
        } else {
            ASSERT_EQ(loaded, second) << "round " << round;
            ++sawSecond;
        }
    }
    RecordProperty("oldState", sawFirst);
    RecordProperty("newState", sawSecond);
}

}  // namespace
