#pragma once
// Timers and pauses of the capture code, on the uptime clock.
//
// Deadlines are put on whole nanoseconds, the resolution of the uptime clock: a deadline between two
// nanoseconds could never be reached exactly by a virtual clock that moves in whole nanoseconds.
#include <cmath>
#include <functional>
#include <optional>

#include "platform/runtime/Task.h"

namespace vestagon::captureclock {

inline double now() { return platform::clockSeconds(platform::ClockKind::uptime); }

/// The uptime reading `seconds` from now, on the nanosecond grid.
inline double deadlineIn(double seconds) { return static_cast<double>(std::llround((now() + seconds) * 1e9)) / 1e9; }

/// Runs `work` on the main actor `seconds` from now.
inline platform::TimerId after(double seconds, std::function<void()> work) {
    return platform::runtime().loop().schedule(platform::ClockKind::uptime, deadlineIn(seconds), std::move(work));
}

inline void cancel(platform::TimerId timer) {
    if (timer) platform::runtime().loop().cancel(timer);
}

/// Sleeps `seconds`; a cancel of the task wakes it (the result says so).
inline platform::SleepAwaiter pause(double seconds) {
    return platform::sleepUntil(deadlineIn(seconds), platform::ClockKind::uptime);
}

/// Waits for `task` at most `seconds`; empty on time-out (the task is cancelled and goes on to its end) or
/// when its body ended in an exception.
template <class T>
platform::Async<std::optional<T>> withinTimeLimit(double seconds, platform::Task<T> task) {
    platform::Future<std::optional<T>> first;
    auto timer = after(seconds, [first, task]() mutable {
        if (first.resolve(std::optional<T>{})) task.cancel();
    });
    task.whenFinished([first, task]() mutable { first.resolve(task.peek()); });
    auto result = co_await first;
    cancel(timer);
    co_return result;
}

}  // namespace vestagon::captureclock
