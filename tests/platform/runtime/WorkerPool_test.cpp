// The worker pool starts threads only as work comes, never more than its size, reuses an idle one, and
// lets them end once idle; stopping still runs what was queued.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/runtime/WorkerPool.h"
#include "tests/support/Eventually.h"

using namespace platform;
using namespace std::chrono_literals;
using testsupport::eventually;

namespace {

/// A gate the jobs wait at until the test opens it.
class Gate {
public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

TEST(WorkerPoolTest, GrowsWithTheBusyJobsUpToItsSizeAndNoFurther) {
    WorkerPool pool(3, 1h);
    EXPECT_EQ(pool.threadCount(), 0u);  // nothing started before the first job

    Gate gate;
    std::atomic<int> started{0}, finished{0};
    auto job = [&] {
        ++started;
        gate.pass();
        ++finished;
    };
    pool.submit(job);
    pool.submit(job);
    ASSERT_TRUE(eventually([&] { return started == 2; }));
    EXPECT_EQ(pool.threadCount(), 2u);
    for (int i = 0; i < 4; ++i) pool.submit(job);
    ASSERT_TRUE(eventually([&] { return started == 3; }));
    EXPECT_EQ(pool.threadCount(), 3u);  // the rest wait in the queue
    gate.open();
    ASSERT_TRUE(eventually([&] { return finished == 6; }));
    EXPECT_EQ(pool.threadCount(), 3u);  // idle, within their idle time
}

TEST(WorkerPoolTest, JobsOneAfterAnotherReuseTheIdleThread) {
    WorkerPool pool(8, 1h);
    std::atomic<int> done{0};
    for (int i = 1; i <= 8; ++i) {
        pool.submit([&] { ++done; });
        ASSERT_TRUE(eventually([&] { return done == i; }));
    }
    // A job that comes while the last one's thread is still on its way back may start one more.
    EXPECT_LE(pool.threadCount(), 2u);
}

TEST(WorkerPoolTest, IdleThreadsEndAndTheNextJobStartsOneAgain) {
    WorkerPool pool(4, 0ms);
    std::atomic<bool> onWorker{false};
    std::atomic<int> done{0};
    for (int i = 0; i < 3; ++i)
        pool.submit([&] {
            onWorker = pool.onWorkerThread();
            ++done;
        });
    ASSERT_TRUE(eventually([&] { return done == 3 && pool.threadCount() == 0; }));
    EXPECT_TRUE(onWorker);
    EXPECT_FALSE(pool.onWorkerThread());

    pool.submit([&] { ++done; });
    ASSERT_TRUE(eventually([&] { return done == 4; }));
    ASSERT_TRUE(eventually([&] { return pool.threadCount() == 0; }));
}

TEST(WorkerPoolTest, StopRunsTheQueuedJobsAndLaterOnesNot) {
    std::atomic<int> done{0};
    WorkerPool pool(1, 1h);
    Gate gate;
    pool.submit([&] {
        gate.pass();
        ++done;
    });
    for (int i = 0; i < 3; ++i) pool.submit([&] { ++done; });
    std::thread opener([&] { gate.open(); });
    pool.stop();
    opener.join();
    EXPECT_EQ(done, 4);
    EXPECT_EQ(pool.threadCount(), 0u);
    pool.submit([&] { ++done; });
    pool.stop();
    EXPECT_EQ(done, 4);
}

}  // namespace
