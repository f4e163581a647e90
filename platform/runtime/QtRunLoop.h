#pragma once
// The program's main run loop: Qt's event loop on the main thread.
#include <QObject>
#include <map>
#include <memory>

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

private:
    void arm(TimerId id);

    struct Timer {
        ClockKind kind;
        double deadline;
        std::function<void()> work;
        QTimer* timer;
    };
    const Clock& clock_;
    std::unique_ptr<QObject> context_;  // lives on the main thread; queued calls run in its thread
    std::map<TimerId, Timer> timers_;
    TimerId nextId_ = 1;
    bool shutDown_ = false;
};

}  // namespace platform
