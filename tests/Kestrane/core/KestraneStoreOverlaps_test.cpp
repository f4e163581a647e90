// The owner acting again while the store still waits on the last action: turning on before the "turned-off"
// notice has left, and a second "Try again" while the keychain is still being read.
#include <gtest/gtest.h>

#include "tests/support/StoreTestBed.h"

namespace vestagon {
namespace {

class StoreOverlapsTest : public testsupport::StoreTestBed {};

TEST_F(StoreOverlapsTest, TurnedOnAgainBeforeTheOffNoticeLeftTheUpdateWaitsForTheLock) {
    armedStore();
    int installs = 0;
    store->updateReady([&] { ++installs; });
    ASSERT_TRUE(store->updateWaitsForLock.get());
    push->seconds = 5;

    store->turnOff("owner");
    rt.advance(2);
    EXPECT_FALSE(store->updateWaitsForLock.get());
    EXPECT_EQ(installs, 0) << "the notice is still on its way";
    store->turnOn(ArmSource::owner());
    EXPECT_TRUE(store->updateWaitsForLock.get());
    rt.advance(10);
    EXPECT_EQ(installs, 0) << "on again: no install once the notice has left";
    ASSERT_EQ(push->notices.size(), 3u);
    EXPECT_EQ(push->notices[1].kind, "turned-off");
    EXPECT_EQ(push->notices[2].kind, "turned-on");

    // It installs at the next lock, after the settle.
    monitor->locked = true;
    monitor->lock(LockSignal::locked);
    rt.advance(5.0);
    EXPECT_EQ(installs, 1);
}

TEST_F(StoreOverlapsTest, ASecondTryAgainWhileTheFirstRunsDoesNothing) {
    launchStore();
    items["guard.pin"] = KeychainPresence::unknown;
    auth->moveSeconds = 2;
    auto readAgain = [this] {
        return platform::spawn([this]() -> platform::Async<void> {
            auto reading = store->readSecretsAgain();
            co_await reading;
        });
    };
    auto first = readAgain();
    rt.runUntilIdle();
    EXPECT_TRUE(store->askingAgain.get());
    auto second = readAgain();
    rt.runUntilIdle();
    EXPECT_TRUE(second.isFinished()) << "returns at once";
    EXPECT_FALSE(first.isFinished());
    EXPECT_EQ(auth->moves, 1);
    EXPECT_TRUE(store->askingAgain.get()) << "the first reading still runs";
    EXPECT_EQ(store->stillCantRead.get(), std::nullopt);

    rt.advance(2);
    EXPECT_TRUE(first.isFinished());
    EXPECT_FALSE(store->askingAgain.get());
    EXPECT_EQ(store->stillCantRead.get(), "Still can't read it.");

    // Once it has ended, the next "Try again" reads again; this time the PIN can be read.
    items["guard.pin"] = KeychainPresence::present;
    auto third = readAgain();
    rt.advance(2);
    EXPECT_TRUE(third.isFinished());
    EXPECT_EQ(auth->moves, 2);
    EXPECT_EQ(store->stillCantRead.get(), std::nullopt);
    EXPECT_EQ(store->pinState.get(), KeychainPresence::present);
}

}  // namespace
}  // namespace vestagon
