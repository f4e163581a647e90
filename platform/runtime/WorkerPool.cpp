#include "platform/runtime/WorkerPool.h"

#include <algorithm>

namespace platform {

namespace {
thread_local const WorkerPool* currentPool = nullptr;
}

WorkerPool::WorkerPool(unsigned threads, std::chrono::milliseconds idleTime)
    : limit_(threads ? threads : std::max(2u, std::thread::hardware_concurrency())), idleTime_(idleTime) {}

WorkerPool::~WorkerPool() { stop(); }

std::vector<std::thread> WorkerPool::takeEnded() {
    std::vector<std::thread> out;
    for (auto id : ended_) {
        auto it = threads_.find(id);
        if (it == threads_.end()) continue;
        out.push_back(std::move(it->second));
        threads_.erase(it);
    }
    ended_.clear();
    return out;
}

void WorkerPool::submit(std::function<void()> job) {
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
        ended = takeEnded();
        // A thread is started only when every live one is busy with a job queued before this one.
        if (idle_ < jobs_.size() && threads_.size() < limit_) {
            std::thread thread([this] { loop(); });
            auto id = thread.get_id();
            threads_.emplace(id, std::move(thread));
        }
    }
    wake_.notify_one();
    for (auto& t : ended) t.join();
}

void WorkerPool::stop() {
    std::map<std::thread::id, std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && threads_.empty()) return;
        stopping_ = true;
    }
    wake_.notify_all();
    // Threads end by themselves meanwhile; every one stays in the map until joined here.
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            threads.merge(threads_);
            threads_.clear();
            ended_.clear();
        }
        if (threads.empty()) return;
        for (auto& [id, t] : threads)
            if (t.joinable()) t.join();
        threads.clear();
    }
}

bool WorkerPool::onWorkerThread() const { return currentPool == this; }

unsigned WorkerPool::threadCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<unsigned>(threads_.size() - ended_.size());
}

void WorkerPool::loop() {
    currentPool = this;
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait_for(lock, idleTime_, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (jobs_.empty()) {
            // Stopping, or idle for the whole idle time: the thread ends and is joined by the next submit or stop().
            if (!stopping_) ended_.push_back(std::this_thread::get_id());
            return;
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        job = nullptr;  // its captures go on this thread, before it waits again
        lock.lock();
    }
}

}  // namespace platform
