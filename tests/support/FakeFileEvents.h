#pragma once
// A file event source the test drives, and an event queue that runs its jobs at once on the caller's thread.
#include <string>
#include <vector>

#include "platform/system/FileEventSource.h"

namespace testsupport {

class InlineEventQueue final : public platform::EventQueue {
public:
    void async(std::function<void()> job) override { job(); }
    void sync(const std::function<void()>& job) override { job(); }
};

class FakeFileEventSource final : public platform::FileEventSource {
public:
    std::vector<std::vector<std::string>> starts;  // the paths of each start
    int stops = 0;
    int flushes = 0;
    bool failStart = false;
    /// Events the system "recorded" that only a flush delivers.
    std::vector<platform::FileEvent> pending;
    Deliver deliver;  // the running watch's, empty when none runs

    bool start(const std::vector<std::string>& paths, platform::EventQueue& queue, Deliver d) override {
        stop();
        starts.push_back(paths);
        if (failStart) return false;
        if (paths.empty()) return true;
        queue_ = &queue;
        deliver = std::move(d);
        return true;
    }
    void stop() override {
        ++stops;
        deliver = nullptr;
        queue_ = nullptr;
    }
    void flush() override {
        ++flushes;
        if (!deliver || pending.empty()) return;
        auto batch = std::move(pending);
        pending.clear();
        queue_->sync([&] { deliver(batch); });
    }
    /// A batch from the running watch; nothing when none runs.
    void send(std::vector<platform::FileEvent> batch) {
        if (deliver) queue_->async([d = deliver, batch] { d(batch); });
    }
    bool running() const { return static_cast<bool>(deliver); }

private:
    platform::EventQueue* queue_ = nullptr;
};

}  // namespace testsupport
