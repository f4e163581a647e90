#include "Kestrane/core/StateSaver.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/VirtualRunLoop.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace {

using vestagon::PhotoVault;
using vestagon::SavedState;
using vestagon::StateSaver;
using vestagon::UnlockEvent;

/// A vault whose state.json writes are recorded (bytes and thread), and can be held until released.
class StateSaverTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<PhotoVault> vault = std::make_shared<PhotoVault>(dir.path());
    /// What the next snapshot holds: this many unlocks.
    int unlocks = 0;
    int snapshots = 0;

    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> written;
    std::vector<std::thread::id> writers;
    bool hold = false;
    bool writing = false;

    StateSaverTest() {
        vault->setStateWriter([this](const std::filesystem::path& file, std::string_view bytes) {
            std::unique_lock guard(lock);
            writing = true;
            changed.notify_all();
            changed.wait(guard, [this] { return !hold; });
            written.emplace_back(bytes);
            writers.push_back(std::this_thread::get_id());
            writing = false;
            return platform::writeFileAtomically(file, bytes);
        });
    }

    StateSaver::Snapshot snapshot() {
        return [this] {
            ++snapshots;
            SavedState state;
            for (int i = 0; i < unlocks; ++i)
                state.events.emplace_back(platform::UUID::random(), platform::Date{1.0 * i});
            return StateSaver::SharedState::of(std::move(state));
        };
    }
    std::size_t unlocksIn(const std::string& bytes) { return SavedState::decode(bytes)->events.size(); }
    std::size_t writes() {
        std::lock_guard guard(lock);
        return written.size();
    }
};

TEST_F(StateSaverTest, AChangeIsWrittenOffTheMainThreadAndABurstAsOneWrite) {
    StateSaver saver(vault, snapshot());
    for (unlocks = 1; unlocks <= 5; ++unlocks) saver.request();
    --unlocks;
    EXPECT_EQ(writes(), 0u) << "nothing is written inside the change";
    EXPECT_EQ(snapshots, 0);

    rt.runUntilIdle();
    ASSERT_EQ(writes(), 1u);
    EXPECT_EQ(snapshots, 1);
    EXPECT_EQ(unlocksIn(written[0]), 5u) << "the newest state";
    EXPECT_NE(writers[0], std::this_thread::get_id());
    EXPECT_EQ(vault->loadState().events.size(), 5u);
}

TEST_F(StateSaverTest, ChangesWhileAWriteWaitsOnTheDiskGoAsOneWriteAfterIt) {
    StateSaver saver(vault, snapshot());
    hold = true;
    unlocks = 1;
    saver.request();
    // Turns of the main loop while the first write is held: two more changes, each taken in a turn of its own;
    // then the disk lets the first write go.
    rt.virtualLoop().post([&] {
        {
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return writing; });  // the first write has taken its snapshot
        }
        unlocks = 2;
        saver.request();
        rt.virtualLoop().post([&] {
            unlocks = 3;
            saver.request();
            rt.virtualLoop().post([&] {
                std::lock_guard guard(lock);
                hold = false;
                changed.notify_all();
            });
        });
    });
    rt.runUntilIdle();

    ASSERT_EQ(writes(), 2u);
    EXPECT_EQ(snapshots, 2) << "the changes during the write are taken once, when it ends";
    EXPECT_EQ(unlocksIn(written[0]), 1u);
    EXPECT_EQ(unlocksIn(written[1]), 3u) << "the newest state, written once";
}

TEST_F(StateSaverTest, TheUnlocksAreSharedWithTheWriteAndAChangeDuringItGoesToACopy) {
    auto unlock = [] { return UnlockEvent(platform::UUID::random(), platform::Date{1.0}); };
    platform::Published<std::vector<UnlockEvent>> events(std::vector<UnlockEvent>{unlock(), unlock()});
    StateSaver saver(vault, [&] { return StateSaver::SharedState{SavedState{}, events.share()}; });
    hold = true;
    saver.request();
    rt.virtualLoop().post([&] {
        {
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return writing; });
        }
        // Whether the write still reads the shared list or has copied it by now, this change does not reach it.
        events.modify([&](std::vector<UnlockEvent>& list) { list.push_back(unlock()); });
        saver.request();
        std::lock_guard guard(lock);
        hold = false;
        changed.notify_all();
    });
    rt.runUntilIdle();
    ASSERT_EQ(writes(), 2u);
    EXPECT_EQ(unlocksIn(written[0]), 2u) << "the list as it was when the snapshot was taken";
    EXPECT_EQ(unlocksIn(written[1]), 3u);

    // No write holds the list now: a change is made in place.
    const auto* stored = &events.get();
    events.modify([](std::vector<UnlockEvent>& list) { list.pop_back(); });
    EXPECT_EQ(&events.get(), stored);
    saver.request();
    saver.finish();
    EXPECT_EQ(vault->loadState().events.size(), 2u);
}

TEST_F(StateSaverTest, FinishWritesWhatIsOpenAtOnce) {
    StateSaver saver(vault, snapshot());
    unlocks = 2;
    saver.request();
    saver.finish();
    ASSERT_EQ(writes(), 1u);
    EXPECT_EQ(vault->loadState().events.size(), 2u);

    rt.runUntilIdle();
    EXPECT_EQ(writes(), 1u) << "the request was written";
    saver.finish();
    EXPECT_EQ(writes(), 1u) << "nothing open, nothing written";
}

}  // namespace
