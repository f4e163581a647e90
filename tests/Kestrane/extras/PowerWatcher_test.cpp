// The power watcher on fake readings: one change per real change, whatever told it, across sleep too.
#include "Kestrane/extras/PowerWatcher.h"

#include <gtest/gtest.h>

#include "platform/system/SessionNotices.h"
#include "tests/support/FakePowerSources.h"
#include "tests/support/VirtualTime.h"

namespace vestagon {
namespace {

using Change = std::pair<PowerReading, PowerReading>;

class PowerWatcherTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::FakePowerSources power;
    platform::NoticeCenter workspace;
    std::shared_ptr<PowerWatcher> watcher = std::make_shared<PowerWatcher>(&workspace);
    std::vector<Change> changes;

    void start() {
        watcher->changed = [this](const PowerReading& old, const PowerReading& now) { changes.push_back({old, now}); };
        watcher->start();
    }
};

TEST_F(PowerWatcherTest, TheStartReadingIsNotReportedAndRepeatedNoticesGiveOneChange) {
    power.onAdapter = false;
    start();
    EXPECT_EQ(watcher->last(), (PowerReading{false, false}));
    power.notice();
    EXPECT_TRUE(changes.empty());

    power.set({.onAdapter = true});
    power.notice();
    workspace.post(platform::workspace_notice::didWake);
    watcher->refresh();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], Change({false, false}, {true, false}));
}

TEST_F(PowerWatcherTest, AdapterAndLidChangingTogetherGiveOneChange) {
    start();
    power.onAdapter = false;
    power.lidClosed = true;
    power.notice();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], Change({true, false}, {false, true}));
}

TEST_F(PowerWatcherTest, AChangeWhileAsleepIsReportedOnceAtWake) {
    start();
    workspace.post(platform::workspace_notice::willSleep);
    rt.sleep(600);
    power.onAdapter = false;  // pulled while asleep: no notice came
    EXPECT_TRUE(changes.empty());
    int refreshesBefore = power.refreshes;
    workspace.post(platform::workspace_notice::didWake);
    EXPECT_GT(power.refreshes, refreshesBefore) << "wake asks the source for fresh readings";
    power.notice();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], Change({true, false}, {false, false}));
}

TEST_F(PowerWatcherTest, TheLidPollFindsAChangeWithinASecondAndSwitchesIdempotently) {
    start();
    watcher->setPollsLid(true);
    watcher->setPollsLid(true);
    power.lidClosed = true;  // no notice: only the poll can find it
    rt.advance(1.0);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(power.refreshes, 1) << "one timer, one tick";
    watcher->setPollsLid(false);
    watcher->setPollsLid(false);
    EXPECT_FALSE(watcher->pollsLid());
    power.lidClosed = false;
    rt.advance(5.0);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(PowerWatcherTest, WithoutABatteryTheAdapterIsNeverReported) {
    power.battery = false;
    start();
    EXPECT_EQ(watcher->last().onAdapter, std::nullopt);
    power.set({.onAdapter = false});
    power.set({.onAdapter = true});
    EXPECT_TRUE(changes.empty());
}

TEST_F(PowerWatcherTest, WithoutALidTheLidIsAbsent) {
    power.lidClosed = std::nullopt;
    start();
    EXPECT_EQ(PowerWatcher::currentReading(), (PowerReading{true, std::nullopt}));
}

TEST_F(PowerWatcherTest, ASourceNotYetSettledGivesItsFirstReadingAsTheStartReading) {
    power.settled = false;
    power.battery = false;
    power.lidClosed = std::nullopt;
    start();
    // The first read comes back: a battery on the adapter and an open lid. That is where it started.
    power.settled = true;
    power.battery = true;
    power.lidClosed = false;
    power.notice();
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(watcher->last(), (PowerReading{true, false}));
    power.set({.onAdapter = false});
    EXPECT_EQ(changes.size(), 1u);
}

}  // namespace
}  // namespace vestagon
