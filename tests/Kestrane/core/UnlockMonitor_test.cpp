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

class UnlockMonitorTest : public testsupport::VirtualTimeTest {
protected:
    platform::Subject<platform::SessionEvent> session;
    platform::NoticeCenter workspace;
    bool locked = false;
    int unlocks = 0;
    std::vector<platform::Date> unlockDates;
    std::vector<std::pair<LockSignal, platform::Date>> locks;
    std::shared_ptr<UnlockMonitor> monitor = UnlockMonitor::make(
        session.publisher(), workspace, [this] { return locked; }, [] { return platform::Date::now(); });

    /// logind's unlock of the session, as its typed event.
    void screenUnlocked() { session.send({platform::SessionEvent::Kind::unlocked, ":1.4"}); }

    void SetUp() override {
        monitor->onUnlock = [this](platform::Date at) {
            ++unlocks;
            unlockDates.push_back(at);
        };
        monitor->onLock = [this](LockSignal s, platform::Date d) { locks.emplace_back(s, d); };
        monitor->start();
    }
};

TEST_F(UnlockMonitorTest, UnlockNoticesWithinOneAndAHalfSecondsCountOnce) {
    screenUnlocked();
    rt.advance(1.0);
    screenUnlocked();
    EXPECT_EQ(unlocks, 1);
    rt.advance(1.0);  // 2.0 s after the first
    screenUnlocked();
    EXPECT_EQ(unlocks, 2);
}

TEST_F(UnlockMonitorTest, AnUnlockKeepsTheTimeItsSignalCameNotTheTimeItWasHandled) {
    // The main thread reached the signal 7 s after it came (a flood of other work in front of it).
    platform::Date came = platform::Date::now().adding(-7);
    session.send({platform::SessionEvent::Kind::unlocked, ":1.4", came});
    ASSERT_EQ(unlockDates.size(), 1u);
    EXPECT_EQ(unlockDates[0], came);
    // A lock keeps its signal's time too; an event without one takes the clock's.
    rt.advance(2.0);
    session.send({platform::SessionEvent::Kind::locked, ":1.4", came.adding(1)});
    screenUnlocked();
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].second, came.adding(1));
    ASSERT_EQ(unlockDates.size(), 2u);
    EXPECT_EQ(unlockDates[1], platform::Date::now());
}

TEST_F(UnlockMonitorTest, SettingTheClockBackDoesNotBlindTheLimit) {
    screenUnlocked();
    rt.setWall(platform::Date::now().secondsSince2001 - 3600);
    rt.advance(2.0);
    screenUnlocked();
    EXPECT_EQ(unlocks, 2);
}

TEST_F(UnlockMonitorTest, SessionActivationIsCheckedOneSecondLater) {
    locked = true;
    workspace.post(ws::sessionDidBecomeActive);
    rt.advance(1.0);
    EXPECT_EQ(unlocks, 0) << "still locked: no unlock";
    locked = false;
    screenUnlocked();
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
    screenUnlocked();
    rt.advance(1.0);  // the check falls inside the limit
    EXPECT_EQ(unlocks, 1);
}

TEST_F(UnlockMonitorTest, LockTypeSignalsReachOnLockWithTheirTime) {
    struct Case {
        bool fromLogind;  // logind's typed lock event, else the workspace notice
        const char* notice;
        LockSignal signal;
    };
    const Case cases[] = {
        {true, "logind's lock", LockSignal::locked},
        {false, ws::sessionDidResignActive, LockSignal::switchedUser},
        {false, ws::screensDidSleep, LockSignal::displaySleep},
        {false, ws::willSleep, LockSignal::sleep},
        {false, ws::willPowerOff, LockSignal::shutDown},
        {false, ws::didWake, LockSignal::wake},
    };
    for (const auto& c : cases) {
        locks.clear();
        rt.advance(10);
        if (c.fromLogind)
            session.send({platform::SessionEvent::Kind::locked, ":1.4"});
        else
            workspace.post(c.notice);
        ASSERT_EQ(locks.size(), 1u) << c.notice;
        EXPECT_EQ(locks[0].first, c.signal);
        EXPECT_EQ(locks[0].second, platform::Date::now());
    }
    EXPECT_EQ(unlocks, 0) << "a wake is a lock-type signal, not an unlock";
}

TEST_F(UnlockMonitorTest, StartTwiceObservesOnceAndStopRemovesAll) {
    std::size_t d = session.subscriberCount(), w = workspace.observerCount();
    monitor->start();
    EXPECT_EQ(session.subscriberCount(), d);
    EXPECT_EQ(workspace.observerCount(), w);
    EXPECT_EQ(d, 1u) << "one subscription takes both of logind's events";
    EXPECT_EQ(w, 7u);
    monitor->stop();
    EXPECT_EQ(session.subscriberCount() + workspace.observerCount(), 0u);
    screenUnlocked();
    EXPECT_EQ(unlocks, 0);
}

TEST_F(UnlockMonitorTest, TheLimitHoldsAcrossARestart) {
    screenUnlocked();
    monitor->stop();
    monitor->start();
    rt.advance(1.0);
    screenUnlocked();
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
