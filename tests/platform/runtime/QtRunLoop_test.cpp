#include "platform/runtime/QtRunLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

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
        {ClockKind::uptime, 0.0004, 1},              // never early
        {ClockKind::uptime, 3e6, 86'400'000},        // five weeks: more milliseconds than an int holds
        {ClockKind::uptime, 63113904000.0, 86'400'000},  // the distant future
        {ClockKind::uptime, inf, 86'400'000},
        {ClockKind::wall, 3600, 10'000},             // checked again after a sleep
        {ClockKind::boot, 2.5, 2500},
        {ClockKind::uptime, 0, 0},
        {ClockKind::wall, -30, 0},                   // due already
        {ClockKind::uptime, nan, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtRunLoop::stepMilliseconds(c.kind, c.left), c.milliseconds) << c.left;
}

TEST(QtRunLoopTest, WorkDroppedAtShutdownMayPostAsItGoes) {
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

}  // namespace
