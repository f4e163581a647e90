#pragma once
// One weekly turn-on time of the schedule: a time of day on a set of weekdays, switchable on and off.
//
// Weekdays are the calendar's numbers, 1 = Sunday to 7 = Saturday. The hour and minute are wall-clock
// time in the calendar's time zone; a time that a daylight-saving change skips starts at the first moment
// after the gap, a time that a change repeats at its first occurrence.
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <unicode/calendar.h>

#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UUID.h"

namespace vestagon {

struct ScheduleTime {
    platform::UUID id;
    std::set<int> weekdays;
    int hour = 0;
    int minute = 0;
    bool isOn = true;

    bool operator==(const ScheduleTime&) const = default;

    /// The starts after `after`, up to and including `through`, in time order; none unless the time is on
    /// and has weekdays.
    std::vector<platform::Date> starts(platform::Date after, platform::Date through,
                                       const icu::Calendar& calendar) const;
    /// The start on the day that begins at `day`, when that day is one of the weekdays.
    std::optional<platform::Date> candidate(platform::Date day, const icu::Calendar& calendar) const;

    /// {"id", "weekdays", "hour", "minute", "isOn"}; the id upper case.
    platform::Json toJson() const;
    /// Every key required; none when any is missing or of the wrong type.
    static std::optional<ScheduleTime> fromJson(const platform::Json& value);
};

/// Calendar arithmetic the schedule walks with; each answers none when the calendar yields no date.
namespace schedulecalendar {
std::optional<platform::Date> startOfDay(platform::Date date, const icu::Calendar& calendar);
std::optional<platform::Date> addingDays(platform::Date date, int days, const icu::Calendar& calendar);
/// Year, month (1-12) and day of `date` in the calendar; 0 for a part it doesn't give.
std::array<int, 3> yearMonthDay(platform::Date date, const icu::Calendar& calendar);
}  // namespace schedulecalendar

}  // namespace vestagon
