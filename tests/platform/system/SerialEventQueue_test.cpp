// The file watch's queue runs its jobs one at a time and in order, holds a thread only while it has work or
// waits out its idle time, starts one again for the next job, and runs what was queued before it goes; a closed
// queue ends the job under way and runs nothing else.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/system/EventQueue.h"
#include "tests/support/Eventually.h"

using namespace platform;
using namespace std::chrono_literals;
using testsupport::eventually;

namespace {

TEST(SerialEventQueueTest, TheThreadEndsWhenIdleAndTheNextJobsRunInOrderOnANewOne) {
    SerialEventQueue queue("test.queue", 0ms);
    EXPECT_FALSE(queue.hasThread());  // nothing started before the first job

    std::vector<int> order;  // written only by the queue's jobs, one at a time
    std::atomic<int> running{0}, overlapped{0};
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 4; ++i)
            queue.async([&, n = round * 4 + i] {
                if (++running > 1) ++overlapped;
                order.push_back(n);
                --running;
            });
        queue.sync([] {});
        ASSERT_TRUE(eventually([&] { return !queue.hasThread(); })) << "round " << round;
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(overlapped, 0);
}

TEST(SerialEventQueueTest, SyncWaitsForTheJobsBeforeItAndRunsAtOnceFromAJobOfItsOwn) {
    SerialEventQueue queue("test.queue", 1h);
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> firstDone{false};
    queue.async([&] {
        opened.wait();
        firstDone = true;
    });
    std::thread opener([&] { gate.set_value(); });
    bool sawFirst = false, inner = false;
    queue.sync([&] {
        sawFirst = firstDone;
        queue.sync([&] { inner = true; });  // would wait for itself if it were queued
    });
    opener.join();
    EXPECT_TRUE(sawFirst);
    EXPECT_TRUE(inner);
    EXPECT_TRUE(queue.hasThread());  // within its idle time
}

TEST(SerialEventQueueTest, GoingRunsTheJobsStillQueued) {
    std::atomic<int> done{0};
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::optional<SerialEventQueue> queue(std::in_place, "test.queue", 1h);
    queue->async([&] {
        opened.wait();
        ++done;
    });
    for (int i = 0; i < 3; ++i) queue->async([&] { ++done; });
    std::thread opener([&] { gate.set_value(); });
    queue.reset();
    opener.join();
    EXPECT_EQ(done, 4);
}

TEST(SerialEventQueueTest, ClosingWaitsForTheJobUnderWayAndDropsTheRest) {
    SerialEventQueue queue("test.queue", 1h);
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<int> done{0};
    std::promise<void> begun;
    queue.async([&] {
        begun.set_value();
        opened.wait();
        ++done;
    });
    // The first job goes on once the second's capture goes, which only closing does before the first ends.
    std::shared_ptr<void> opener(nullptr, [&](void*) { gate.set_value(); });
    queue.async([&done, opener] { ++done; });
    opener.reset();
    queue.async([&] { ++done; });
    begun.get_future().wait();
    queue.close();
    EXPECT_EQ(done, 1) << "only the job under way ran";
    EXPECT_FALSE(queue.hasThread());
    // Later jobs are dropped, and a sync returns without running its job.
    bool ran = false;
    queue.async([&] { ran = true; });
    queue.sync([&] { ran = true; });
    EXPECT_FALSE(ran);
}

}  // namespace
