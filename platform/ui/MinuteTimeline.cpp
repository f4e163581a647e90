#include "platform/ui/MinuteTimeline.h"

#include <cmath>
#include <string>

#include "platform/runtime/Task.h"

namespace platform::ui {

double secondsToNextMinute(platform::Date now) {
    const double into = std::fmod(now.since1970(), 60.0);
    const double left = 60.0 - (into < 0 ? into + 60.0 : into);
    return left > 0 ? left : 60.0;
}

namespace {
constexpr StateKey<long long> kMinute{"minute"};
}  // namespace

View MinuteTimeline::body(ViewContext& ctx) const {
    auto minute = ctx.state(kMinute, 0);
    const platform::Date now = platform::Date::now();
    const double wait = secondsToNextMinute(now);
    View shown = content ? content(now) : EmptyView();
    return shown.task(std::to_string(minute.get()), [minute, wait]() -> Async<void> {
        auto sleeping = platform::sleepFor(wait, ClockKind::wall);
        co_await sleeping;
        if (platform::isCancelled()) co_return;
        minute.set(minute.get() + 1);
    });
}

}  // namespace platform::ui
