#pragma once
// The schedule page as a pure layout: the headline and explanation, the card of stored times (each with its
// switch and "Remove"), and the card that composes a new time from day buttons (Monday first), the time
// picker it is given, "Add" and a problem line; then the footnote. It decides nothing: every control only
// calls its action.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/UUID.h"
#include "platform/ui/View.h"

namespace vestagon {

/// One stored time as the schedule page lists it.
struct ScheduleRow {
    platform::UUID id;
    /// "Weekdays at 9:00 AM".
    std::string line;
    bool isOn = true;

    bool operator==(const ScheduleRow&) const = default;
};

/// The days in the order the page shows them: Monday first, Sunday last.
inline constexpr int scheduleDayOrder[] = {2, 3, 4, 5, 6, 7, 1};
/// "Mon", "Monday", "M" for the calendar's day number (1 = Sunday); empty outside 1 to 7.
std::string scheduleShortDayName(int day);
std::string scheduleFullDayName(int day);
std::string scheduleDayLetter(int day);

/// "Every day", "Weekdays", "Weekends", else the short names Monday first: "Mon, Wed and Fri".
std::string scheduleDaysWords(const std::set<int>& days);

struct ScheduleSettingsLayout {
    struct State {
        std::vector<ScheduleRow> rows;
        std::set<int> newDays;
        std::optional<std::string> problem;
        /// This copy can start at login (it is installed); the footnote asks to keep that on only then.
        bool mayStartAtLogin = true;
    };
    struct Actions {
        std::function<void(const platform::UUID&, bool)> setOn;
        std::function<void(const platform::UUID&)> remove;
        std::function<void(int)> toggleDay;
        std::function<void()> add;
    };

    State state;
    Actions actions;
    /// The time picker, shown as it is.
    platform::ui::View time;

    /// The footnote: waking, and what keeps the schedule running in this copy.
    static std::string footnote(bool mayStartAtLogin);

    platform::ui::View body() const;
};

}  // namespace vestagon
