#include "platform/widgets/TimelineScheduler.h"

#include <algorithm>
#include <memory>

#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"

namespace platform::widgets {

namespace {

const Logger& log() {
    static const Logger logger("widgets");
    return logger;
}

}  // namespace

TimelineScheduler::TimelineScheduler(const StaticConfiguration& config, TimelineContext context, Draw draw)
    : config_(config), context_(context), draw_(std::move(draw)) {}

TimelineScheduler::~TimelineScheduler() { cancelTimer(); }

void TimelineScheduler::cancelTimer() {
    if (timer_) runtime().loop().cancel(timer_);
    timer_ = 0;
    next_.reset();
}

void TimelineScheduler::reload() {
    ++asked_;
    std::uint64_t mine = ++generation_;
    auto answered = std::make_shared<bool>(false);
    // The widget answers before it returns; an answer to an older request is dropped.
    config_.timeline(context_, [this, mine, answered](Timeline<DrawableEntry> timeline) {
        if (*answered || mine != generation_) return;
        *answered = true;
        timeline_ = std::move(timeline);
        shown_.reset();
        showCurrent(true);
    });
    if (!*answered) log().error("widgets: {} gave no timeline", Public(config_.kind));
}

void TimelineScheduler::schedule(Date when, std::function<void()> work) {
    next_ = when;
    timer_ = runtime().loop().schedule(ClockKind::wall, when.secondsSince2001, [this, work = std::move(work)] {
        timer_ = 0;
        next_.reset();
        work();
    });
}

void TimelineScheduler::showCurrent(bool fresh) {
    cancelTimer();
    const auto& entries = timeline_.entries;
    if (entries.empty()) return;
    double now = runtime().clock().wallSeconds();
    // The latest entry not after now; the first while all lie ahead.
    std::size_t current = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].date.secondsSince2001 <= now) current = i;
    if (shown_ != current) {
        shown_ = current;
        draw_(entries[current]);
    }
    if (current + 1 < entries.size()) {
        schedule(entries[current + 1].date, [this] { showCurrent(false); });
        return;
    }
    if (timeline_.policy != ReloadPolicy::atEnd) return;
    // The last entry is shown: ask again. A timeline that arrives already at its end (a single entry for
    // now) is asked again only after a while, so that it cannot keep the host asking.
    if (!fresh) return reload();
    double due = std::max(now, entries[current].date.secondsSince2001) + minimumReloadInterval;
    schedule(Date::fromSince2001(due), [this] { reload(); });
}

}  // namespace platform::widgets
