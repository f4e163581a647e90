#pragma once
// The runtime of unit tests: a virtual clock and a run loop that moves only when the test says so.
#include "platform/runtime/Runtime.h"
#include "platform/runtime/VirtualRunLoop.h"

namespace platform {

class VirtualRuntime final : public Runtime {
public:
    explicit VirtualRuntime(unsigned workerThreads = 2);
    ~VirtualRuntime() override;

    VirtualClock& virtualClock() { return *clock_; }
    VirtualRunLoop& virtualLoop() { return *loop_; }

    /// Runs everything that can run without the clock moving.
    std::size_t runUntilIdle() { return loop_->runUntilIdle(); }
    /// Awake time passes; timers fire at their own times, in order.
    void advance(double seconds) { loop_->advance(seconds); }
    /// The computer sleeps: wall and boot clocks move, uptime stands still.
    void sleep(double seconds) { loop_->sleep(seconds); }
    /// The user sets the calendar clock; timers on the wall clock that came due fire.
    void setWall(double secondsSince2001);

private:
    VirtualClock* clock_;
    VirtualRunLoop* loop_;
};

}  // namespace platform
