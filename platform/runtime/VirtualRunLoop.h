#pragma once
// The run loop of unit tests: nothing happens until the test turns the loop or moves the virtual clock.
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/runtime/RunLoop.h"

namespace platform {

class VirtualRunLoop final : public RunLoop {
public:
    explicit VirtualRunLoop(VirtualClock& clock);

    void post(std::function<void()> work) override;
    TimerId schedule(ClockKind kind, double deadline, std::function<void()> work) override;
    void cancel(TimerId id) override;
    void beginExternal() override;
    void finishExternal(std::function<void()> work) override;
    void shutdown() override;

    /// Runs posted work, and waits for announced off-thread work, until nothing is left that can run
    /// without the clock moving. Returns how many items ran.
    std::size_t runUntilIdle();
    /// Moves the clock by `seconds` while awake, firing each timer at its own time, in order.
    void advance(double seconds);
    /// The computer sleeps for `seconds`: wall and boot clocks move, uptime stands still; on wake the
    /// timers that came due on the wall or boot clock fire.
    void sleep(double seconds);
    /// Timers not yet fired.
    std::size_t pendingTimers() const { return timers_.size(); }
    /// Seconds until the next timer fires while awake, or a negative number when there is none.
    double nextTimerIn() const;

private:
    struct Timer {
        ClockKind kind;
        double deadline;
        std::uint64_t order;
        std::function<void()> work;
    };
    bool runOne();
    // The due timer with the earliest deadline (ties: earliest scheduled), or timers_.end().
    std::map<TimerId, Timer>::iterator dueTimer();

    VirtualClock& clock_;
    std::mutex mutex_;  // guards queue_ and external_, which other threads touch
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    std::size_t external_ = 0;
    std::map<TimerId, Timer> timers_;  // main thread only
    TimerId nextId_ = 1;
    bool shutDown_ = false;
};

}  // namespace platform
