#pragma once
// The host's clock for one widget: it asks the widget for a timeline, draws the entry with the latest date
// that is not after now, redraws when the next entry's date comes (on the wall clock, so a changed calendar
// clock counts), and asks for a new timeline once the last entry is shown when the policy is "at end".
// reload() asks at once (the program's request to reload all timelines).
//
// Runs on the main actor; timers go through the runtime's loop, so tests drive it on virtual time.
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/runtime/RunLoop.h"
#include "platform/widgets/WidgetBundle.h"

namespace platform::widgets {

class TimelineScheduler {
public:
    using Draw = std::function<void(const DrawableEntry&)>;
    /// `config` must outlive the scheduler. Nothing is asked until reload().
    TimelineScheduler(const StaticConfiguration& config, TimelineContext context, Draw draw);
    ~TimelineScheduler();
    TimelineScheduler(const TimelineScheduler&) = delete;
    TimelineScheduler& operator=(const TimelineScheduler&) = delete;

    /// Asks the widget for a new timeline and draws from it.
    void reload();
    /// How many timelines were asked for so far.
    int timelinesAsked() const { return asked_; }
    /// How long a timeline that arrives with its last entry already shown is kept before asking again.
    static constexpr double minimumReloadInterval = 15 * 60;
    /// The wall-clock date of the next redraw or request, when one is due.
    std::optional<Date> nextChange() const { return next_; }

private:
    /// Draws the entry due now and sets the timer for what comes next; `fresh` right after a timeline came.
    void showCurrent(bool fresh);
    void schedule(Date when, std::function<void()> work);
    void cancelTimer();

    const StaticConfiguration& config_;
    TimelineContext context_;
    Draw draw_;
    Timeline<DrawableEntry> timeline_;
    std::optional<std::size_t> shown_;
    std::optional<Date> next_;
    TimerId timer_ = 0;
    int asked_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace platform::widgets
