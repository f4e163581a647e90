#include "platform/system/EventQueue.h"

#include <future>
#include <utility>

namespace platform {

namespace {
thread_local const SerialEventQueue* currentQueue = nullptr;
}

SerialEventQueue::SerialEventQueue(std::string label, std::chrono::milliseconds idleTime)
    : label_(std::move(label)), idleTime_(idleTime) {}

SerialEventQueue::~SerialEventQueue() {
    std::thread last;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        last = std::move(thread_);
    }
    wake_.notify_all();
    if (last.joinable()) last.join();
}

void SerialEventQueue::async(std::function<void()> job) { (void)enqueue(std::move(job)); }

bool SerialEventQueue::enqueue(std::function<void()> job) {
    std::thread ended;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        jobs_.push_back(std::move(job));
        if (!running_) {
            // The thread before has left loop() for good: it is joined below, outside the lock.
            ended = std::move(thread_);
            running_ = true;
            thread_ = std::thread([this] { loop(); });
        }
    }
    wake_.notify_one();
    if (ended.joinable()) ended.join();
    return true;
}

void SerialEventQueue::sync(const std::function<void()>& job) {
    if (currentQueue == this) {
        job();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    bool queued = enqueue([&] {
        job();
        done.set_value();
    });
    if (queued) finished.wait();
}

void SerialEventQueue::close() {
    std::thread last;
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
        last = std::move(thread_);
    }
    wake_.notify_all();
    dropped.clear();  // their captures go on the caller's thread
    if (last.joinable()) last.join();
}

bool SerialEventQueue::hasThread() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void SerialEventQueue::loop() {
    currentQueue = this;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, idleTime_, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            // Stopping, or idle for the whole idle time. The next job starts a thread again.
            running_ = false;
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
