#pragma once
// A pool of threads for work that must not block the main actor (files, images, crypto, network waits).
//
// The pool starts no thread until work comes: a job that finds no idle thread starts one, up to the pool's
// size, and a thread left without work for the idle time ends, so that a program at rest keeps none.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class WorkerPool {
public:
    static constexpr std::chrono::milliseconds defaultIdleTime{10'000};

    /// `threads`: the most that run at once (0: one per core, at least 2).
    explicit WorkerPool(unsigned threads = 0, std::chrono::milliseconds idleTime = defaultIdleTime);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void submit(std::function<void()> job);
    /// Finishes the queued jobs and joins the threads; later submits run nothing.
    void stop();
    /// True on one of this pool's threads.
    bool onWorkerThread() const;
    /// The threads alive now, busy or idle.
    unsigned threadCount() const;

private:
    void loop();
    /// Takes the threads that have ended out of the pool; the caller joins them outside the lock.
    std::vector<std::thread> takeEnded();

    const unsigned limit_;
    const std::chrono::milliseconds idleTime_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::map<std::thread::id, std::thread> threads_;
    std::vector<std::thread::id> ended_;  // ended by themselves, not yet joined
    unsigned idle_ = 0;                   // threads waiting for a job
    bool stopping_ = false;
};

}  // namespace platform
