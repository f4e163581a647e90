#pragma once
// The main run loop that the main actor's work runs on: posted work, and timers on one of the three clocks.
#include <cstdint>
#include <functional>

#include "platform/runtime/Clock.h"

namespace platform {

using TimerId = std::uint64_t;

class RunLoop {
public:
    virtual ~RunLoop() = default;

    /// Runs `work` on the main thread at a later turn of the loop. Safe from any thread.
    virtual void post(std::function<void()> work) = 0;
    /// Runs `work` on the main thread once the clock `kind` reads `deadline` seconds (Clock::seconds).
    /// Main thread only. Returns an id for cancel(); never 0.
    virtual TimerId schedule(ClockKind kind, double deadline, std::function<void()> work) = 0;
    /// Forgets a timer that has not fired. Unknown or fired ids are ignored.
    virtual void cancel(TimerId id) = 0;

    /// Work started off the main thread whose completion the loop should count as pending.
    /// A virtual loop that runs "until idle" waits for it; a live loop needs no bookkeeping.
    virtual void beginExternal() {}
    /// Posts the completion of work announced with beginExternal().
    virtual void finishExternal(std::function<void()> work) { post(std::move(work)); }

    /// Drops everything queued; later posts and timers are ignored. Called once, when the runtime ends.
    virtual void shutdown() = 0;
};

}  // namespace platform
