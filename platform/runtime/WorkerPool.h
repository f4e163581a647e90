#pragma once
// A fixed pool of threads for work that must not block the main actor (files, images, crypto, network waits).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class WorkerPool {
public:
    explicit WorkerPool(unsigned threads = 0);  // 0: one per core, at least 2
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void submit(std::function<void()> job);
    /// Finishes the queued jobs and joins the threads; later submits run nothing.
    void stop();
    /// True on one of this pool's threads.
    bool onWorkerThread() const;

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

}  // namespace platform
