#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/AsyncLock.h"
#include "platform/runtime/Task.h"
#include "tests/support/VirtualTime.h"

using namespace platform;

namespace {

class TaskTest : public testsupport::VirtualTimeTest {};

TEST_F(TaskTest, ThirtySecondSleepEndsInVirtualTimeAndCancelWakesIt) {
    std::vector<std::string> log;
    auto start = std::chrono::steady_clock::now();
    auto sleeper = spawn([&]() -> Async<SleepResult> { co_return co_await sleepFor(30); });
    rt.advance(29.9);
    EXPECT_FALSE(sleeper.isFinished());
    rt.advance(0.1);
    ASSERT_TRUE(sleeper.isFinished());
    EXPECT_EQ(*sleeper.peek(), SleepResult::completed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    auto cancelled = spawn([&]() -> Async<SleepResult> {
        auto r = co_await sleepFor(30);
        log.push_back(isCancelled() ? "flag set" : "flag clear");
        co_return r;
    });
    rt.advance(5);
    cancelled.cancel();
    rt.runUntilIdle();  // woken without the clock moving
    ASSERT_TRUE(cancelled.isFinished());
    EXPECT_EQ(*cancelled.peek(), SleepResult::cancelled);
    EXPECT_EQ(log, std::vector<std::string>{"flag set"});
    EXPECT_EQ(rt.virtualLoop().pendingTimers(), 0u);

    // A sleep begun after the cancel returns at once.
    auto late = spawn([&]() -> Async<SleepResult> { co_return co_await sleepFor(30); });
    late.cancel();
    rt.runUntilIdle();
    EXPECT_EQ(*late.peek(), SleepResult::cancelled);
}

TEST_F(TaskTest, DeadlinesBetweenTwoNanosecondsStillFire) {
    // 0.35 s and 0.1 s are not whole numbers of nanoseconds as doubles; the clock must not stall short of them.
    int fired = 0;
    rt.advance(0.123456789);
    spawn([&]() -> Async<void> {
        for (int i = 0; i < 30; ++i) {
            co_await sleepFor(i % 2 ? 0.35 : 1.0 / 3);
            ++fired;
        }
    });
    rt.advance(20);
    EXPECT_EQ(fired, 30);
}

TEST_F(TaskTest, TaskThatIgnoresCancellationRunsToItsEnd) {
    int steps = 0;
    auto task = spawn([&]() -> Async<int> {
        for (int i = 0; i < 3; ++i) {
            co_await sleepFor(1);  // result ignored on purpose
            ++steps;
        }
        co_return steps;
    });
    rt.advance(0.5);
    task.cancel();
    rt.advance(10);
    ASSERT_TRUE(task.isFinished());
    EXPECT_EQ(*task.peek(), 3);
    EXPECT_TRUE(task.isCancelled());
}

TEST_F(TaskTest, EveryAwaiterOfOneTaskGetsItsResultOnce) {
    auto producer = spawn([&]() -> Async<std::string> {
        co_await sleepFor(2);
        co_return std::string("photo");
    });
    std::vector<std::string> got;
    std::vector<Task<void>> awaiters;
    for (int i = 0; i < 3; ++i)
        awaiters.push_back(spawn([&, producer]() -> Async<void> { got.push_back(co_await producer.value()); }));
    rt.advance(1);
    EXPECT_TRUE(got.empty());
    rt.advance(1);
    EXPECT_EQ(got, (std::vector<std::string>{"photo", "photo", "photo"}));
    // Awaiting a finished task answers at once.
    auto late = spawn([&, producer]() -> Async<void> { got.push_back(co_await producer.value()); });
    rt.runUntilIdle();
    EXPECT_EQ(got.size(), 4u);
}

TEST_F(TaskTest, NestedAsyncFunctionsShareTheTaskCancellation) {
    auto inner = []() -> Async<bool> {
        co_await sleepFor(10);
        co_return isCancelled();
    };
    auto task = spawn([&]() -> Async<bool> { co_return co_await inner(); });
    rt.advance(1);
    task.cancel();
    rt.runUntilIdle();
    ASSERT_TRUE(task.isFinished());
    EXPECT_TRUE(*task.peek());
}

TEST_F(TaskTest, LockServesInArrivalOrderWithACancelledWaiterInTheMiddle) {
    AsyncLock lock;
    std::vector<std::string> order;
    auto user = [&](std::string name, double hold) {
        return spawn([&, name, hold]() -> Async<void> {
            co_await lock.take();
            order.push_back(name + " in");
            co_await sleepFor(hold);
            order.push_back(name + " out");
            lock.release();
        });
    };
    auto a = user("a", 1);
    rt.runUntilIdle();
    auto b = user("b", 1);
    rt.runUntilIdle();
    auto c = user("c", 1);
    rt.runUntilIdle();
    EXPECT_EQ(lock.waiterCount(), 2u);
    b.cancel();  // stays in line, gets the turn, gives it back at once (its sleep returns cancelled)
    rt.advance(5);
    EXPECT_EQ(order, (std::vector<std::string>{"a in", "a out", "b in", "b out", "c in", "c out"}));
    EXPECT_FALSE(lock.isBusy());
    // A free lock is taken without suspending.
    bool took = false;
    spawn([&]() -> Async<void> {
        co_await lock.take();
        took = true;
        lock.release();
    });
    rt.runUntilIdle();
    EXPECT_TRUE(took);
}

TEST_F(TaskTest, SystemSleepMovesWallAndBootClocksButNotUptime) {
    auto& clock = rt.clock();
    double wall0 = clock.wallSeconds();
    auto up0 = clock.uptimeNanoseconds();
    auto boot0 = clock.bootNanoseconds();
    bool uptimeFired = false, wallFired = false;
    spawn([&]() -> Async<void> {
        co_await sleepFor(600);
        uptimeFired = true;
    });
    spawn([&]() -> Async<void> {
        co_await sleepFor(600, ClockKind::wall);
        wallFired = true;
    });
    rt.runUntilIdle();
    rt.sleep(3600);
    EXPECT_DOUBLE_EQ(clock.wallSeconds() - wall0, 3600);
    EXPECT_EQ(clock.bootNanoseconds() - boot0, 3600'000'000'000ULL);
    EXPECT_EQ(clock.uptimeNanoseconds(), up0);
    EXPECT_TRUE(wallFired);
    EXPECT_FALSE(uptimeFired);  // ten minutes awake have not passed
    rt.advance(599);
    EXPECT_FALSE(uptimeFired);
    rt.advance(1);
    EXPECT_TRUE(uptimeFired);
}

TEST_F(TaskTest, WorkOnWorkerResumesOnTheMainActor) {
    auto mainId = std::this_thread::get_id();
    std::thread::id workerId, resumedOn;
    auto task = spawn([&]() -> Async<int> {
        int v = co_await onWorker([&] {
            workerId = std::this_thread::get_id();
            return 42;
        });
        resumedOn = std::this_thread::get_id();
        co_return v;
    });
    rt.runUntilIdle();
    ASSERT_TRUE(task.isFinished());
    EXPECT_EQ(*task.peek(), 42);
    EXPECT_NE(workerId, mainId);
    EXPECT_EQ(resumedOn, mainId);
}

TEST_F(TaskTest, TimeLimitCancelsASlowTaskAndPassesAFastOne) {
    auto slow = spawn([&]() -> Async<int> {
        co_await sleepFor(20);
        co_return 1;
    });
    auto fast = spawn([&]() -> Async<int> {
        co_await sleepFor(2);
        co_return 2;
    });
    auto limitedSlow = runTask([&]() -> Async<std::optional<int>> { co_return co_await withTimeLimit(10, slow); });
    EXPECT_EQ(*limitedSlow, std::nullopt);
    EXPECT_TRUE(slow.isCancelled());
    auto limitedFast = runTask([&]() -> Async<std::optional<int>> { co_return co_await withTimeLimit(10, fast); });
    EXPECT_EQ(*limitedFast, 2);
}

TEST_F(TaskTest, FramesStillSuspendedAtTeardownAreDestroyed) {
    // Leak checking (AddressSanitizer) fails this test if a frame outlives the runtime.
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    spawn([held = std::move(held)]() -> Async<void> { co_await sleepFor(1e6); });
    rt.runUntilIdle();
    EXPECT_FALSE(watch.expired());
}

TEST(TaskTeardownTest, ATaskLeftUnfinishedByItsRuntimeFreesWhatWaitsForIt) {
    std::weak_ptr<int> captured;
    {
        VirtualRuntime rt;
        auto held = std::make_shared<int>(7);
        captured = held;
        Future<> never;  // awaited without regard to cancellation, as a task's value is
        auto endless = spawn([held = std::move(held), never]() -> Async<void> { co_await never; });
        // A callback that holds the task's own handle, as a time limit's does, and a waiter with its limit.
        endless.whenFinished([endless] {});
        spawn([endless]() -> Async<void> { co_await withTimeLimit(5, endless); });
        rt.advance(10);
    }
    EXPECT_TRUE(captured.expired()) << "the task and its captures outlived the runtime";
}

}  // namespace
