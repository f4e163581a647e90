#include "platform/runtime/VirtualRunLoop.h"

#include <limits>

namespace platform {

namespace {
// The virtual clocks count whole nanoseconds while deadlines are seconds as doubles: a deadline that falls
// between two nanoseconds is due once the clock is within a nanosecond of it.
constexpr double kClockGrain = 1e-9;
}  // namespace

VirtualRunLoop::VirtualRunLoop(VirtualClock& clock) : clock_(clock) {}

void VirtualRunLoop::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) return;
        queue_.push_back(std::move(work));
    }
    changed_.notify_all();
}

TimerId VirtualRunLoop::schedule(ClockKind kind, double deadline, std::function<void()> work) {
    if (shutDown_) return 0;
    TimerId id = nextId_++;
    timers_.emplace(id, Timer{kind, deadline, id, std::move(work)});
    return id;
}

void VirtualRunLoop::cancel(TimerId id) { timers_.erase(id); }

void VirtualRunLoop::beginExternal() {
    std::lock_guard lock(mutex_);
    ++external_;
}

void VirtualRunLoop::finishExternal(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (external_ > 0) --external_;
        if (!shutDown_) queue_.push_back(std::move(work));
    }
    changed_.notify_all();
}

void VirtualRunLoop::shutdown() {
    std::deque<std::function<void()>> dropped;
    std::map<TimerId, Timer> droppedTimers;
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        dropped.swap(queue_);
    }
    droppedTimers.swap(timers_);
    // `dropped` and `droppedTimers` are destroyed here, outside the lock: their captures may post.
}

bool VirtualRunLoop::runOne() {
    std::function<void()> work;
    {
        std::unique_lock lock(mutex_);
        // Off-thread work counts as pending: wait for its completion to be posted.
        changed_.wait(lock, [this] { return !queue_.empty() || external_ == 0 || shutDown_; });
        if (queue_.empty()) return false;
        work = std::move(queue_.front());
        queue_.pop_front();
    }
    work();
    return true;
}

std::size_t VirtualRunLoop::runUntilIdle() {
    std::size_t ran = 0;
    for (;;) {
        while (runOne()) ++ran;
        // Timers already due (a deadline in the past, or a clock set forward) fire without moving time.
        auto due = dueTimer();
        if (due == timers_.end()) return ran;
        auto work = std::move(due->second.work);
        timers_.erase(due);
        work();
        ++ran;
    }
}

std::map<TimerId, VirtualRunLoop::Timer>::iterator VirtualRunLoop::dueTimer() {
    auto best = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.deadline > clock_.seconds(it->second.kind) + kClockGrain) continue;
        if (best == timers_.end()) {
            best = it;
            continue;
        }
        // Among due timers, the one that came due first on its own clock runs first.
        double lateBest = clock_.seconds(best->second.kind) - best->second.deadline;
        double lateIt = clock_.seconds(it->second.kind) - it->second.deadline;
        if (lateIt > lateBest) best = it;
    }
    return best;
}

double VirtualRunLoop::nextTimerIn() const {
    double best = std::numeric_limits<double>::infinity();
    for (const auto& [id, t] : timers_) best = std::min(best, t.deadline - clock_.seconds(t.kind));
    if (best == std::numeric_limits<double>::infinity()) return -1;
    return best <= kClockGrain ? 0.0 : best;
}

void VirtualRunLoop::advance(double seconds) {
    runUntilIdle();
    double left = seconds;
    for (;;) {
        double next = nextTimerIn();
        if (next < 0 || next > left) break;
        clock_.advance(next);
        left -= next;
        runUntilIdle();
    }
    clock_.advance(left);
    runUntilIdle();
}

void VirtualRunLoop::sleep(double seconds) {
    runUntilIdle();
    clock_.sleep(seconds);
    runUntilIdle();
}

}  // namespace platform
