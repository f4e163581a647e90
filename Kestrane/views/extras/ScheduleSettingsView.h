#pragma once
// The schedule page bound to the shared turn-on schedule: the stored times as rows, worded for today in the
// user's locale, and the new time being composed (Monday to Friday at 9:00 each time the page opens).
// Adding a time or switching one on never asks; switching one off or removing it asks for the owner proof
// while the guard is on. Shown as a sheet by the settings window. Main actor.
#include <functional>
#include <memory>
#include <optional>

#include "Kestrane/extras/ScheduleTime.h"
#include "Kestrane/extras/TurnOnSchedule.h"
#include "Kestrane/views/extras/ScheduleSettingsLayout.h"
#include "platform/foundation/Date.h"
#include "platform/ui/View.h"

namespace vestagon {

class KestraneStore;

/// Today's date at `hour`:`minute`:00 in the current locale's calendar and time zone: a time a
/// daylight-saving change skips gives the first moment after the gap, a repeated time its first occurrence.
/// `now` itself when the calendar gives no date.
platform::Date todayAtClockTime(int hour, int minute, platform::Date now);

struct ScheduleSettingsView {
    ScheduleSettingsView(std::shared_ptr<TurnOnSchedule> schedule, std::shared_ptr<KestraneStore> store,
                         std::function<platform::Date()> now, bool mayStartAtLogin);

    std::shared_ptr<TurnOnSchedule> schedule;
    std::shared_ptr<KestraneStore> store;
    std::function<platform::Date()> now;
    /// This copy is installed where it may start at login (LoginItem.h).
    bool mayStartAtLogin;

    static constexpr const char* changeReason = "Change the schedule";
    static constexpr const char* changeSubtitle = "To change the schedule while Vestagon is on.";
    static constexpr const char* noDayProblem = "Choose at least one day.";

    /// The row of one stored time: its days, " at ", and its time today in the short time style.
    ScheduleRow row(const ScheduleTime& time) const;
    std::vector<ScheduleRow> rows() const;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
