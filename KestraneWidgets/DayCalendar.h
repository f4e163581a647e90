#pragma once
// The calendar the widget's timeline turns its days over by: the start of a day and whole days added, in the
// user's time zone, so that a day across a daylight-saving change has 23 or 25 hours. Either step may give
// no date; the timeline is then cut short. Tests pass a calendar of their own to force that.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"

namespace vestagon {

class DayCalendar {
public:
    virtual ~DayCalendar() = default;
    /// The first moment of the day holding `date`.
    virtual std::optional<platform::Date> startOfDay(platform::Date date) const = 0;
    /// `date` moved by `days` calendar days (the same wall time, or the nearest one that exists).
    virtual std::optional<platform::Date> addingDays(platform::Date date, int days) const = 0;
};

/// The Gregorian calendar of the user's current time zone (or of `timeZone`, an ICU zone id), through ICU.
std::shared_ptr<const DayCalendar> makeCurrentCalendar(std::optional<std::string> timeZone = std::nullopt);

}  // namespace vestagon
