#pragma once
// The program's main run loop: Qt's event loop on the main thread.
//
// Uptime deadlines wait on Qt's timers (the monotonic clock). Calendar and boot deadlines wait on a kernel
// timer of their own clock, one per clock, armed for the earliest deadline: it counts through sleep, and the
// calendar one is woken when the clock is set, so that a deadline passed by a change fires at once and the
// loop sleeps until the next one otherwise.
#include <QObject>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/runtime/RunLoop.h"

class QTimer;
class QSocketNotifier;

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
    /// wall and boot deadlines in steps of at most 10 s (when the kernel timer of their clock is missing),
    /// uptime ones of at most a day (a QTimer's milliseconds are an int); a deadline that is due, or not a
    /// number, at once.
    static int stepMilliseconds(ClockKind kind, double secondsLeft);

    /// Seconds until the kernel timer of `kind` (wall or boot) goes off; none while it is disarmed.
    std::optional<double> secondsToWake(ClockKind kind) const;
    /// What the calendar clock's kernel timer does when the clock is set: the deadlines it passed fire, and
    /// the timer is armed again for the next one.
    void clockWasSet() { fireDue(ClockKind::wall); }

private:
    struct Timer {
        ClockKind kind;
        double deadline;
        std::function<void()> work;
        QTimer* timer;  // none: it waits on its clock's kernel timer
    };
    struct Waker {
        int fd = -1;
        QSocketNotifier* notifier = nullptr;
    };

    void arm(TimerId id);
    /// The kernel timer of a wall or boot clock, made on first use; none when the kernel has none.
    Waker* waker(ClockKind kind);
    void fireDue(ClockKind kind);
    void rearm(ClockKind kind);
    /// Runs the work posted so far, in the order it came.
    void runPosted();

    const Clock& clock_;
    std::mutex postMutex_;  // held by post(), by runPosted() while it takes the queue, and by shutdown()
    // Posted work waits here, under our own lock rather than in Qt's event queue, so that a thread checker
    // sees the hand-over from the posting thread to the main thread.
    std::vector<std::function<void()>> posted_;
    int postFd_ = -1;                   // the event counter a post raises to wake the main thread
    std::unique_ptr<QObject> context_;  // lives on the main thread; queued calls run in its thread
    std::map<TimerId, Timer> timers_;
    std::map<ClockKind, Waker> wakers_;
    TimerId nextId_ = 1;
    bool shutDown_ = false;  // written on the main thread under postMutex_
};

}  // namespace platform
