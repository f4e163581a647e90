#include "platform/runtime/QtRunLoop.h"

#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

namespace {
// Qt's timers run on the monotonic clock, which stops in sleep. Without a kernel timer of its own clock, a
// wall or boot deadline is approached in steps of at most this many seconds and checked again, so that it
// fires soon after a wake.
constexpr double kLongestStep = 10.0;
// A QTimer counts milliseconds in an int: an uptime deadline further away than this (a distant date) is
// approached in steps as well.
constexpr double kLongestUptimeStep = 86400.0;

// Further than this (a century), a kernel timer is not armed: nothing waits that long.
constexpr double kFarthest = 100.0 * 365 * 86400;

clockid_t kernelClock(ClockKind kind) { return kind == ClockKind::wall ? CLOCK_REALTIME : CLOCK_BOOTTIME; }

timespec timespecOf(double seconds) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(std::floor(seconds));
    t.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
    return t;
}

}  // namespace

int QtRunLoop::stepMilliseconds(ClockKind kind, double secondsLeft) {
    if (std::isnan(secondsLeft)) return 0;
    double left = std::clamp(secondsLeft, 0.0, kind == ClockKind::uptime ? kLongestUptimeStep : kLongestStep);
    return static_cast<int>(std::ceil(left * 1000.0));
}

QtRunLoop::QtRunLoop(const Clock& clock) : clock_(clock), context_(std::make_unique<QObject>()) {
    // Posts wake the main thread through an event counter rather than Qt's event queue: nothing Qt allocates
    // passes between the threads, and the work itself is handed over under our own lock.
    postFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (postFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd for the run loop's posts");
    auto* notifier = new QSocketNotifier(postFd_, QSocketNotifier::Read, context_.get());
    QObject::connect(notifier, &QSocketNotifier::activated, context_.get(), [this] {
        std::uint64_t posts = 0;
        (void)!::read(postFd_, &posts, sizeof posts);
        runPosted();
    });
}

QtRunLoop::~QtRunLoop() { shutdown(); }

void QtRunLoop::post(std::function<void()> work) {
    std::lock_guard lock(postMutex_);
    if (shutDown_) return;  // `work` goes after the lock is let go: its captures may post as they go
    posted_.push_back(std::move(work));
    // One wake drains the queue; further posts before it runs only join the queue.
    if (posted_.size() == 1) {
        const std::uint64_t one = 1;
        (void)!::write(postFd_, &one, sizeof one);  // cannot fail short of a counter at its maximum
    }
}

void QtRunLoop::runPosted() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(postMutex_);
        batch.swap(posted_);
    }
    // Work posted while these run waits for the next turn, as it would behind Qt's own queue; work that
    // shuts the loop down ends the batch, as the queued calls of a deleted context would end.
    for (auto& work : batch) {
        if (shutDown_) break;
        work();
    }
}

TimerId QtRunLoop::schedule(ClockKind kind, double deadline, std::function<void()> work) {
    if (shutDown_) return 0;
    TimerId id = nextId_++;
    if (kind != ClockKind::uptime && waker(kind)) {
        timers_.emplace(id, Timer{kind, deadline, std::move(work), nullptr});
        rearm(kind);
        return id;
    }
    auto* timer = new QTimer(context_.get());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timers_.emplace(id, Timer{kind, deadline, std::move(work), timer});
    QObject::connect(timer, &QTimer::timeout, context_.get(), [this, id] { arm(id); });
    // Never run the work from inside schedule(): a due deadline fires at the next turn.
    timer->start(stepMilliseconds(kind, deadline - clock_.seconds(kind)));
    return id;
}

void QtRunLoop::arm(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    double left = it->second.deadline - clock_.seconds(it->second.kind);
    if (!(left > 0)) {
        auto work = std::move(it->second.work);
        it->second.timer->deleteLater();
        timers_.erase(it);
        work();
        return;
    }
    it->second.timer->start(stepMilliseconds(it->second.kind, left));
}

void QtRunLoop::cancel(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    const ClockKind kind = it->second.kind;
    QTimer* timer = it->second.timer;
    timers_.erase(it);
    if (!timer) return rearm(kind);
    timer->stop();
    timer->deleteLater();
}

QtRunLoop::Waker* QtRunLoop::waker(ClockKind kind) {
    auto it = wakers_.find(kind);
    if (it != wakers_.end()) return it->second.fd >= 0 ? &it->second : nullptr;
    Waker& w = wakers_[kind];
    w.fd = ::timerfd_create(kernelClock(kind), TFD_NONBLOCK | TFD_CLOEXEC);
    if (w.fd < 0) return nullptr;
    w.notifier = new QSocketNotifier(w.fd, QSocketNotifier::Read, context_.get());
    QObject::connect(w.notifier, &QSocketNotifier::activated, context_.get(), [this, kind] {
        // An expiry, or ECANCELED: the calendar clock was set. Either way the deadlines are read again.
        std::uint64_t expiries = 0;
        (void)!::read(wakers_[kind].fd, &expiries, sizeof expiries);
        fireDue(kind);
    });
    return &w;
}

void QtRunLoop::fireDue(ClockKind kind) {
    // The deadlines due now, earliest first; work they schedule waits for the next turn.
    std::vector<std::pair<double, TimerId>> due;
    const double now = clock_.seconds(kind);
    for (const auto& [id, t] : timers_)
        if (!t.timer && t.kind == kind && !(t.deadline - now > 0)) due.emplace_back(t.deadline, id);
    std::sort(due.begin(), due.end());
    for (const auto& [deadline, id] : due) {
        // Each piece of work may cancel others, or end the loop.
        auto it = timers_.find(id);
        if (shutDown_) return;
        if (it == timers_.end()) continue;
        auto work = std::move(it->second.work);
        timers_.erase(it);
        work();
    }
    if (!shutDown_) rearm(kind);
}

void QtRunLoop::rearm(ClockKind kind) {
    auto it = wakers_.find(kind);
    if (it == wakers_.end() || it->second.fd < 0) return;
    std::optional<double> earliest;
    for (const auto& [id, t] : timers_)
        if (!t.timer && t.kind == kind && (!earliest || !(t.deadline >= *earliest))) earliest = t.deadline;
    itimerspec when{};
    if (earliest) {
        double left = *earliest - clock_.seconds(kind);
        if (std::isnan(left)) left = 0;
        if (left < kFarthest) {
            timespec now{};
            ::clock_gettime(kernelClock(kind), &now);
            // Due already: a nanosecond on, so that it fires at the next turn of the loop.
            const double at = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 +
                              std::max(left, 1e-9);
            when.it_value = timespecOf(at);
            if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
        }
    }
    const int flags = TFD_TIMER_ABSTIME | (kind == ClockKind::wall ? TFD_TIMER_CANCEL_ON_SET : 0);
    ::timerfd_settime(it->second.fd, flags, &when, nullptr);
}

std::optional<double> QtRunLoop::secondsToWake(ClockKind kind) const {
    auto it = wakers_.find(kind);
    if (it == wakers_.end() || it->second.fd < 0) return std::nullopt;
    itimerspec left{};
    if (::timerfd_gettime(it->second.fd, &left) != 0) return std::nullopt;
    if (left.it_value.tv_sec == 0 && left.it_value.tv_nsec == 0) return std::nullopt;
    return static_cast<double>(left.it_value.tv_sec) + static_cast<double>(left.it_value.tv_nsec) / 1e9;
}

void QtRunLoop::shutdown() {
    std::unique_ptr<QObject> context;
    std::vector<std::function<void()>> unrun;  // dropped after the lock is let go: their captures may post
    {
        // A post from another thread either is queued before this or sees the loop shut down.
        std::lock_guard lock(postMutex_);
        if (shutDown_) return;
        shutDown_ = true;
        context = std::move(context_);
        unrun.swap(posted_);
    }
    auto dropped = std::move(timers_);
    timers_.clear();
    for (auto& [id, t] : dropped)
        if (t.timer) t.timer->stop();
    context.reset();  // deletes the timers and notifiers and drops queued calls aimed at it
    for (auto& [kind, w] : wakers_)
        if (w.fd >= 0) ::close(w.fd);
    wakers_.clear();
    ::close(postFd_);
    postFd_ = -1;
}

}  // namespace platform
