// The live run loop on the machine's clocks: a calendar deadline a moment away wakes the loop when due.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/runtime/QtRunLoop.h"
#include "tests/support/LiveLoop.h"

namespace {

TEST(QtRunLoopLiveTest, ACalendarDeadlineWakesTheLoopWhenDue) {
    testsupport::ensureCoreApplication();
    platform::LiveClock clock;
    platform::QtRunLoop loop(clock);
    const double deadline = clock.seconds(platform::ClockKind::wall) + 0.05;
    double firedAt = 0;
    (void)loop.schedule(platform::ClockKind::wall, deadline,
                        [&] { firedAt = clock.seconds(platform::ClockKind::wall); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return firedAt > 0; }, 5));
    EXPECT_GE(firedAt, deadline);
    EXPECT_LT(firedAt, deadline + 1);
}

}  // namespace
