#include "platform/runtime/QtRunLoop.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LiveLoop.h"

using platform::ClockKind;
using platform::QtRunLoop;

namespace {

TEST(QtRunLoopTest, TimersLookAgainInStepsAQTimerCanHold) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        ClockKind kind;
        double left;
        int milliseconds;
    } cases[] = {
        {ClockKind::uptime, 1.5, 1500},
        {ClockKind::uptime, 0.0004, 1},                  // never early
        {ClockKind::uptime, 3e6, 86'400'000},            // five weeks: more milliseconds than an int holds
        {ClockKind::uptime, 63113904000.0, 86'400'000},  // the distant future
        {ClockKind::uptime, inf, 86'400'000},
        {ClockKind::wall, 3600, 10'000},  // checked again after a sleep
        {ClockKind::boot, 2.5, 2500},
        {ClockKind::uptime, 0, 0},
        {ClockKind::wall, -30, 0},  // due already
        {ClockKind::uptime, nan, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(QtRunLoop::stepMilliseconds(c.kind, c.left), c.milliseconds) << c.left;
}

TEST(QtRunLoopTest, CalendarAndBootDeadlinesWaitOnAKernelTimerForTheWholeWait) {
    testsupport::ensureCoreApplication();
    platform::VirtualClock clock;
    QtRunLoop loop(clock);
    const double wall = clock.seconds(ClockKind::wall), boot = clock.seconds(ClockKind::boot);
    auto hour = loop.schedule(ClockKind::wall, wall + 3600, [] {});
    auto tenMinutes = loop.schedule(ClockKind::wall, wall + 600, [] {});
    (void)loop.schedule(ClockKind::boot, boot + 7200, [] {});
    // Armed for the earliest deadline of each clock, not for a step toward it.
    EXPECT_NEAR(loop.secondsToWake(ClockKind::wall).value_or(-1), 600, 1);
    EXPECT_NEAR(loop.secondsToWake(ClockKind::boot).value_or(-1), 7200, 1);
    loop.cancel(tenMinutes);
    EXPECT_NEAR(loop.secondsToWake(ClockKind::wall).value_or(-1), 3600, 1);
    loop.cancel(hour);
    EXPECT_FALSE(loop.secondsToWake(ClockKind::wall)) << "nothing left to wake for";
}

TEST(QtRunLoopTest, ACalendarClockSetPastDeadlinesFiresThemAndWaitsForTheNext) {
    testsupport::ensureCoreApplication();
    platform::VirtualClock clock;
    QtRunLoop loop(clock);
    std::vector<std::string> fired;
    const double wall = clock.seconds(ClockKind::wall);
    (void)loop.schedule(ClockKind::wall, wall + 7200, [&] { fired.push_back("two hours"); });
    (void)loop.schedule(ClockKind::wall, wall + 3600, [&] { fired.push_back("one hour"); });
    (void)loop.schedule(ClockKind::wall, wall + 1800, [&] { fired.push_back("half an hour"); });

    clock.setWall(wall + 3601);
    loop.clockWasSet();
    EXPECT_EQ(fired, (std::vector<std::string>{"half an hour", "one hour"}));
    EXPECT_NEAR(loop.secondsToWake(ClockKind::wall).value_or(-1), 3599, 1);

    // Set back: nothing more is due, and the wait is the longer one.
    clock.setWall(wall);
    loop.clockWasSet();
    EXPECT_EQ(fired.size(), 2u);
    EXPECT_NEAR(loop.secondsToWake(ClockKind::wall).value_or(-1), 7200, 1);
}

TEST(QtRunLoopTest, ADueDeadlineFiresAtTheNextTurnNotInsideSchedule) {
    testsupport::ensureCoreApplication();
    platform::VirtualClock clock;
    QtRunLoop loop(clock);
    int fired = 0;
    for (auto kind : {ClockKind::wall, ClockKind::boot})
        (void)loop.schedule(kind, clock.seconds(kind) - 5, [&] { ++fired; });
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return fired == 2; }));
    EXPECT_FALSE(loop.secondsToWake(ClockKind::wall));
}

TEST(QtRunLoopTest, WorkDroppedAtShutdownMayPostAsItGoes) {
    testsupport::ensureCoreApplication();
    platform::VirtualClock clock;
    QtRunLoop loop(clock);
    int gone = 0;
    // Work whose captures post when they are destroyed, as a session's last reference may.
    auto postingWhenGone = [&] {
        std::shared_ptr<int> capture(new int(0), [&](int* p) {
            loop.post([] {});
            ++gone;
            delete p;
        });
        return [capture] {};
    };
    loop.post(postingWhenGone());
    loop.shutdown();  // drops the queued work
    EXPECT_EQ(gone, 1);
    loop.post(postingWhenGone());  // refused
    EXPECT_EQ(gone, 2);
}

TEST(QtRunLoopTest, PostedWorkRunsInOrderOnTheMainThreadAndShutdownEndsTheBatch) {
    testsupport::ensureCoreApplication();
    platform::VirtualClock clock;
    QtRunLoop loop(clock);
    std::vector<std::string> ran;
    const auto mainThread = std::this_thread::get_id();
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i)
            loop.post([&, i] {
                EXPECT_EQ(std::this_thread::get_id(), mainThread);
                ran.push_back("worker " + std::to_string(i));
            });
    });
    poster.join();
    loop.post([&] {
        ran.push_back("main");
        loop.post([&] { ran.push_back("next turn"); });  // posted while the batch runs
    });
    EXPECT_TRUE(testsupport::waitUntil([&] { return ran.size() == 5; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"worker 0", "worker 1", "worker 2", "main", "next turn"}));

    // Work that shuts the loop down ends its batch: what was queued behind it does not run.
    loop.post([&] { loop.shutdown(); });
    loop.post([&] { ran.push_back("after shutdown"); });
    QCoreApplication::processEvents();
    EXPECT_EQ(ran.size(), 5U);
}

}  // namespace
