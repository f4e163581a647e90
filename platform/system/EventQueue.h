#pragma once
// A serial queue for work that must stay off the main actor and run in order: the file watch's reading of
// folders and last-used dates. Jobs run one at a time, in the order given.
//
//   platform::SerialEventQueue queue("app.vestagon.watch");
//   queue.async([] { ... });     // later, on the queue's thread
//   queue.sync([] { ... });      // on the queue, and waits until it ran (never from the queue's own jobs)
//   queue.close();               // as the program ends: the job under way ends, nothing else runs
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class EventQueue {
public:
    virtual ~EventQueue() = default;
    virtual void async(std::function<void()> job) = 0;
    /// Runs `job` after the jobs queued before it and returns when it has run. From a job of this queue it
    /// runs at once; on a closed queue it does not run.
    virtual void sync(const std::function<void()>& job) = 0;
    /// Drops the jobs not begun, waits for the one under way and takes no more, so that nothing of the queue
    /// runs after the objects its jobs use have gone. A queue that runs its jobs on the caller's thread has
    /// nothing to close.
    virtual void close() {}
};

/// A queue on a thread of its own. The thread starts with the first job and ends once the queue has stood
/// empty for the idle time, so that a queue at rest holds no thread (nor its stack); the next job starts one
/// again. Jobs still run one at a time, in order, whichever thread runs them.
class SerialEventQueue final : public EventQueue {
public:
    static constexpr std::chrono::milliseconds defaultIdleTime{10'000};

    explicit SerialEventQueue(std::string label, std::chrono::milliseconds idleTime = defaultIdleTime);
    /// Runs the jobs still queued, then ends the thread.
    ~SerialEventQueue() override;
    SerialEventQueue(const SerialEventQueue&) = delete;
    SerialEventQueue& operator=(const SerialEventQueue&) = delete;

    const std::string& label() const { return label_; }
    void async(std::function<void()> job) override;
    void sync(const std::function<void()>& job) override;
    /// Not from the queue's own jobs.
    void close() override;
    /// True while the queue has a thread, busy or waiting out its idle time.
    bool hasThread() const;

private:
    /// False when the queue is closed or ending: the job is dropped.
    bool enqueue(std::function<void()> job);
    void loop();

    const std::string label_;
    const std::chrono::milliseconds idleTime_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;  // a thread runs loop(), or is about to
    bool stopping_ = false;
    std::thread thread_;  // the latest thread; one that ended is joined by the next start or the destructor
};

}  // namespace platform
