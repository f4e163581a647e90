#pragma once
// Calls that run later on the main actor, each as a task of its own: the one way to write "in n seconds, call
// into this object if it is still there".
//
//   wakeTask_ = platform::after(delay, platform::weakly(self, &AlertWatch::outboxPass));
//   platform::spawnWeakly(self, [id](AlertWatch& w) { w.handleAnswer(id); });   // at the next turn
//
// The wait is a sleep of the task on the runtime's clock, so virtual time moves it in tests. Cancelling the
// task before the call drops the call; weakly() makes a call into an object that has gone do nothing.
#include <memory>
#include <utility>

#include "platform/runtime/Task.h"
#include "platform/runtime/Weak.h"

namespace platform {

/// Runs `call()` once `seconds` have passed on `clock`, unless the task was cancelled first. No wait (zero
/// or less) runs it at the task's first turn.
template <class F>
Task<void> after(double seconds, F call, ClockKind clock = ClockKind::uptime) {
    return spawn([seconds, clock, call = std::move(call)]() mutable -> Async<void> {
        if (seconds > 0) {
            auto sleeping = sleepFor(seconds, clock);
            co_await sleeping;
        }
        if (isCancelled()) co_return;
        call();
    });
}

/// Runs `call(*object)` at the next turn of the loop, when the object is still there then.
template <class T, class F>
Task<void> spawnWeakly(const std::shared_ptr<T>& object, F call) {
    return after(0, weakly(object, std::move(call)));
}

}  // namespace platform
