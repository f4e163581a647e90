#pragma once
// The program's main run loop: Qt's event loop on the main thread.
#include <QObject>
#include <map>
#include <memory>
#include <mutex>

#include "platform/runtime/RunLoop.h"

class QTimer;

namespace platform {

class QtRunLoop final : public RunLoop {
public:
    /// Needs a QCoreApplication (or QApplication) made on this thread.
    explicit QtRunLoop(const Clock& clock);
    ~QtRunLoop() override;

    void post(std::function<void()> work) override;
    TimerId schedule(ClockKind kind, double deadline, std::function<void()> work) override;
    void cancel(TimerId id) override;
    void shutdown() override;

    /// How long a Qt timer waits before it looks again at a deadline `secondsLeft` away on `kind`:
    /// wall and boot deadlines in steps of at most 10 s, uptime ones of at most a day (a QTimer's
    /// milliseconds are an int); a deadline that is due, or not a number, at once.
    static int stepMilliseconds(ClockKind kind, double secondsLeft);

private:
    void arm(TimerId id);

    struct Timer {
        ClockKind kind;
        double deadline;
        std::function<void()> work;
        QTimer* timer;
    };
    const Clock& clock_;
    std::mutex postMutex_;              // held by post() and by shutdown() while it ends the posts
    std::unique_ptr<QObject> context_;  // lives on the main thread; queued calls run in its thread
    std::map<TimerId, Timer> timers_;
    TimerId nextId_ = 1;
    bool shutDown_ = false;  // written on the main thread under postMutex_
};

}  // namespace platform
