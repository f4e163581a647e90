#pragma once
// The weekly turn-on schedule: times of day on chosen weekdays at which the guard turns itself on. It only
// ever turns the guard on.
//
// The times live in the user defaults ("schedule.times", JSON). While the program runs one wall-clock
// timer is aimed at the next start within 8 days (at least 1.0 s ahead); each firing, each wake, each
// setting of the calendar clock and each change of time zone runs one check. A check arms the latest start
// that fell due since the previous check ("schedule.lastChecked"), looking back at most 12 hours, so a
// start missed in sleep or before launch is still caught while it is recent; older ones are dropped.
//
// One shared instance; main actor only. Observers and the timer hold the schedule weakly.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <unicode/calendar.h>

#include "Kestrane/extras/Occurrence.h"
#include "Kestrane/extras/ScheduleTime.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/runtime/NoticeCenter.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/RunLoop.h"

namespace vestagon {

class TurnOnSchedule final : public platform::ObservableObject, public std::enable_shared_from_this<TurnOnSchedule> {
public:
    static constexpr std::string_view timesKey = "schedule.times";
    static constexpr std::string_view lastCheckedKey = "schedule.lastChecked";
    static constexpr std::string_view keptAsideKey = "schedule.times.unreadable";
    static constexpr double lookBack = 43200;          // 12 hours
    static constexpr double horizonFallback = 691200;  // 8 days
    static constexpr double minimumDelay = 1.0;

    using CalendarMaker = std::function<std::unique_ptr<icu::Calendar>()>;
    using Arm = std::function<void(const Occurrence&)>;
    using Start = std::pair<ScheduleTime, platform::Date>;

    struct Options {
        std::shared_ptr<platform::Defaults> defaults;
        /// The calendar, asked afresh at every use (none: the current calendar in the default zone).
        CalendarMaker calendar;
        /// The current date (none: Date::now()).
        std::function<platform::Date()> now;
        /// Where wake is announced (none: the session's workspace centre).
        platform::NoticeCenter* workspace = nullptr;
        /// Where clock sets and zone changes are announced (none: the clock centre).
        platform::NoticeCenter* clock = nullptr;
    };

    /// Loads the times; starts nothing.
    explicit TurnOnSchedule(Options options);
    ~TurnOnSchedule() override;

    static platform::SharedInstance<TurnOnSchedule> instance;
    static TurnOnSchedule& shared() { return instance.get(); }

    /// The times in the order they were added.
    platform::Published<std::vector<ScheduleTime>> times{this, {}};

    /// Appends a new time that is on; nothing for an empty set of weekdays.
    void add(std::set<int> weekdays, int hour, int minute);
    /// Switches the first time with `id`; nothing (and nothing saved) when no time has it.
    void setOn(const platform::UUID& id, bool isOn);
    /// Stores the times, then plans the timer again.
    void save();
    int activeCount() const;

    /// Keeps the arm handler, observes wake, clock and zone, and checks once. Called once at launch.
    void start(Arm arm);
    /// Arms the latest start due since the last check; moves the mark; plans the timer.
    void check();
    /// Replaces the timer with one aimed at the next start.
    void scheduleNext();

    std::optional<platform::Date> lastChecked() const;
    void setLastChecked(std::optional<platform::Date> date);
    /// The wall-clock time the pending timer fires at; none without a timer.
    std::optional<double> timerDeadline() const { return timer_ ? std::optional(deadline_) : std::nullopt; }

    /// The earliest start after `after` within 8 calendar days; on a tie the earlier time in the list.
    static std::optional<Start> nextStart(platform::Date after, const std::vector<ScheduleTime>& list,
                                          const icu::Calendar& calendar);
    /// The latest start in (max(mark, now - 12 h), now]; none without a mark; on a tie the earlier time.
    static std::optional<Start> latestDueStart(const std::vector<ScheduleTime>& list,
                                               std::optional<platform::Date> mark, platform::Date now,
                                               const icu::Calendar& calendar);
    /// The occurrence a start hands to the store: "<id>/<yyyy-mm-dd>" in the calendar.
    static Occurrence occurrence(const ScheduleTime& time, platform::Date start, const icu::Calendar& calendar);

private:
    std::unique_ptr<icu::Calendar> calendar() const;
    platform::Date now() const;
    void cancelTimer();

    Options options_;
    Arm arm_;
    platform::TimerId timer_ = 0;
    double deadline_ = 0;
    std::vector<platform::ObserverToken> observers_;
    /// The stored times could not be read at load; they are kept aside before the first save.
    std::optional<platform::DefaultsValue> unreadable_;
};

}  // namespace vestagon
