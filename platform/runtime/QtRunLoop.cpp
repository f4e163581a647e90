#include "platform/runtime/QtRunLoop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Qt's timers run on the monotonic clock, which stops in sleep. A wall or boot deadline is therefore
// approached in steps of at most this many seconds and checked again, so that it fires soon after a wake.
constexpr double kLongestStep = 10.0;
// A QTimer counts milliseconds in an int: an uptime deadline further away than this (a distant date) is
// approached in steps as well.
constexpr double kLongestUptimeStep = 86400.0;

}  // namespace

int QtRunLoop::stepMilliseconds(ClockKind kind, double secondsLeft) {
    if (std::isnan(secondsLeft)) return 0;
    double left = std::clamp(secondsLeft, 0.0, kind == ClockKind::uptime ? kLongestUptimeStep : kLongestStep);
    return static_cast<int>(std::ceil(left * 1000.0));
}

QtRunLoop::QtRunLoop(const Clock& clock) : clock_(clock), context_(std::make_unique<QObject>()) {}

QtRunLoop::~QtRunLoop() { shutdown(); }

void QtRunLoop::post(std::function<void()> work) {
    std::lock_guard lock(postMutex_);
    if (shutDown_) return;  // `work` goes after the lock is let go: its captures may post as they go
    QMetaObject::invokeMethod(context_.get(), std::move(work), Qt::QueuedConnection);
}

TimerId QtRunLoop::schedule(ClockKind kind, double deadline, std::function<void()> work) {
    if (shutDown_) return 0;
    TimerId id = nextId_++;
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
    it->second.timer->stop();
    it->second.timer->deleteLater();
    timers_.erase(it);
}

void QtRunLoop::shutdown() {
    std::unique_ptr<QObject> context;
    {
        // A post from another thread either is queued before this or sees the loop shut down.
        std::lock_guard lock(postMutex_);
        if (shutDown_) return;
        shutDown_ = true;
        context = std::move(context_);
    }
    auto dropped = std::move(timers_);
    timers_.clear();
    for (auto& [id, t] : dropped) t.timer->stop();
    context.reset();  // deletes the timers and drops queued calls aimed at it
}

}  // namespace platform
