// Delayed calls: after() on the runtime's clock, and spawnWeakly() into an object that may have gone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/runtime/After.h"
#include "tests/support/VirtualTime.h"

using namespace platform;

namespace {

class AfterTest : public testsupport::VirtualTimeTest {};

struct Counter {
    int calls = 0;
    void bump() { ++calls; }
};

TEST_F(AfterTest, TheCallRunsWhenItsTimeHasPassedOnTheVirtualClockAndNotBefore) {
    auto counter = std::make_shared<Counter>();
    after(30.0, weakly(counter, &Counter::bump));
    rt.advance(29.9);
    EXPECT_EQ(counter->calls, 0);
    rt.advance(0.1);
    EXPECT_EQ(counter->calls, 1);
    rt.advance(60.0);
    EXPECT_EQ(counter->calls, 1) << "a delayed call runs once";
}

TEST_F(AfterTest, ACancelledTaskOrAnObjectThatHasGoneRunsNothing) {
    auto kept = std::make_shared<Counter>();
    auto cancelled = after(5.0, weakly(kept, &Counter::bump));
    auto gone = std::make_shared<Counter>();
    std::weak_ptr<Counter> watch = gone;
    after(5.0, weakly(gone, &Counter::bump));
    gone.reset();

    rt.advance(1.0);
    cancelled.cancel();
    rt.advance(10.0);
    EXPECT_EQ(kept->calls, 0);
    EXPECT_TRUE(watch.expired()) << "the waiting call must not keep its object";
}

TEST_F(AfterTest, NoWaitAndSpawnWeaklyRunAtTheNextTurnInTheOrderStarted) {
    auto order = std::make_shared<std::vector<int>>();
    after(0, [order] { order->push_back(1); });
    spawnWeakly(order, [](std::vector<int>& o) { o.push_back(2); });
    EXPECT_TRUE(order->empty()) << "nothing runs inside the call that starts it";
    rt.runUntilIdle();
    EXPECT_EQ(*order, (std::vector<int>{1, 2}));
}

}  // namespace
