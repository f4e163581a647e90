// The unlock monitor: the three roads to an unlock, the 1.5 s limit on the uptime clock, and the lock-type
// signals.
#include <gtest/gtest.h>

#include <vector>

#include "Kestrane/core/UnlockMonitor.h"
#include "platform/system/SessionNotices.h"
#include "tests/support/VirtualTime.h"

namespace vestagon {
namespace {

namespace ws = platform::workspace_notice;
namespace login = platform::login_notice;

class UnlockMonitorTest : public testsupport::VirtualTimeTest {
protected:
    platform::NoticeCenter distributed;
    platform::NoticeCenter workspace;
    bool locked = false;
    int unlocks = 0;
    std::vector<std::pair<LockSignal, platform::Date>> locks;
    std::shared_ptr<UnlockMonitor> monitor = UnlockMonitor::make(
        distributed, workspace, [this] { return locked; }, [] { return platform::Date::now(); });

    void SetUp() override {
        monitor->onUnlock = [this] { ++unlocks; };
        monitor->onLock = [this](LockSignal s, platform::Date d) { locks.emplace_back(s, d); };
        monitor->start();
    }
};

TEST_F(UnlockMonitorTest, UnlockNoticesWithinOneAndAHalfSecondsCountOnce) {
    distributed.post(login::screenIsUnlocked);
    rt.advance(1.0);
    distributed.post(login::screenIsUnlocked);
    EXPECT_EQ(unlocks, 1);
    rt.advance(1.0);  // 2.0 s after the first
    distributed.post(login::screenIsUnlocked);
    EXPECT_EQ(unlocks, 2);
}

TEST_F(UnlockMonitorTest, SettingTheClockBackDoesNotBlindTheLimit) {
    distributed.post(login::screenIsUnlocked);
    rt.setWall(platform::Date::now().secondsSince2001 - 3600);
    rt.advance(2.0);
    distributed.post(login::screenIsUnlocked);
    EXPECT_EQ(unlocks, 2);
}

TEST_F(UnlockMonitorTest, SessionActivationIsCheckedOneSecondLater) {
    locked = true;
    workspace.post(ws::sessionDidBecomeActive);
    rt.advance(1.0);
    EXPECT_EQ(unlocks, 0) << "still locked: no unlock";
    locked = false;
    distributed.post(login::screenIsUnlocked);
    EXPECT_EQ(unlocks, 1);

    rt.advance(5.0);
    workspace.post(ws::sessionDidBecomeActive);
    rt.advance(0.9);
    EXPECT_EQ(unlocks, 1);
    rt.advance(0.1);
    EXPECT_EQ(unlocks, 2);
}

TEST_F(UnlockMonitorTest, ScreensWakeThenUnlockNoticeGiveOneUnlock) {
    workspace.post(ws::screensDidWake);
    rt.advance(0.5);
    distributed.post(login::screenIsUnlocked);
    rt.advance(1.0);  // the check falls inside the limit
    EXPECT_EQ(unlocks, 1);
}

TEST_F(UnlockMonitorTest, LockTypeSignalsReachOnLockWithTheirTime) {
    struct Case {
        bool onDistributed;
        const char* notice;
        LockSignal signal;
    };
    const Case cases[] = {
        {true, login::screenIsLocked, LockSignal::locked},
        {false, ws::sessionDidResignActive, LockSignal::switchedUser},
        {false, ws::screensDidSleep, LockSignal::displaySleep},
        {false, ws::willSleep, LockSignal::sleep},
        {false, ws::willPowerOff, LockSignal::shutDown},
        {false, ws::didWake, LockSignal::wake},
    };
    for (const auto& c : cases) {
        locks.clear();
        rt.advance(10);
        (c.onDistributed ? distributed : workspace).post(c.notice);
        ASSERT_EQ(locks.size(), 1u) << c.notice;
        EXPECT_EQ(locks[0].first, c.signal);
        EXPECT_EQ(locks[0].second, platform::Date::now());
    }
    EXPECT_EQ(unlocks, 0) << "a wake is a lock-type signal, not an unlock";
}

TEST_F(UnlockMonitorTest, StartTwiceObservesOnceAndStopRemovesAll) {
    std::size_t d = distributed.observerCount(), w = workspace.observerCount();
    monitor->start();
    EXPECT_EQ(distributed.observerCount(), d);
    EXPECT_EQ(workspace.observerCount(), w);
    EXPECT_EQ(d + w, 9u);
    monitor->stop();
    EXPECT_EQ(distributed.observerCount() + workspace.observerCount(), 0u);
    distributed.post(login::screenIsUnlocked);
    EXPECT_EQ(unlocks, 0);
}

TEST_F(UnlockMonitorTest, TheLimitHoldsAcrossARestart) {
    distributed.post(login::screenIsUnlocked);
    monitor->stop();
    monitor->start();
    rt.advance(1.0);
    distributed.post(login::screenIsUnlocked);
    EXPECT_EQ(unlocks, 1);
}

TEST(LockSignalTest, TextValuesRoundTrip) {
    for (LockSignal s : allLockSignals) EXPECT_EQ(lockSignalFrom(text(s)), s);
    EXPECT_EQ(text(LockSignal::switchedUser), "switched-user");
    EXPECT_EQ(text(LockSignal::shutDown), "shut-down");
    EXPECT_FALSE(lockSignalFrom("Locked"));
}

}  // namespace
}  // namespace vestagon
