#pragma once
// A serial queue for work that must stay off the main actor and run in order: the file watch's reading of
// folders and last-used dates. Jobs run one at a time, in the order given.
//
//   platform::SerialEventQueue queue("app.vestagon.watch");
//   queue.async([] { ... });     // later, on the queue's thread
//   queue.sync([] { ... });      // on the queue, and waits until it ran (never from the queue's own jobs)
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
    /// runs at once.
    virtual void sync(const std::function<void()>& job) = 0;
};

/// A queue on a thread of its own.
class SerialEventQueue final : public EventQueue {
public:
    explicit SerialEventQueue(std::string label);
    /// Runs the jobs still queued, then ends the thread.
    ~SerialEventQueue() override;
    SerialEventQueue(const SerialEventQueue&) = delete;
    SerialEventQueue& operator=(const SerialEventQueue&) = delete;

    const std::string& label() const { return label_; }
    void async(std::function<void()> job) override;
    void sync(const std::function<void()>& job) override;

private:
    void loop();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace platform
