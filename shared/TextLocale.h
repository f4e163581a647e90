#pragma once
// The locale and time zone that dates are worded in: the user's (from the environment) unless pinned, as
// tests pin them. Formatting goes through ICU.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"

namespace vestagon {

struct TextLocale {
    /// An ICU locale id such as "en_US" or "de_DE".
    std::string locale;
    /// A time zone id such as "Europe/Berlin".
    std::string timeZone;
};

/// The locale and time zone in use now.
TextLocale currentTextLocale();

/// Pins the locale and time zone until it goes (then the previous ones are back). For tests.
class ScopedTextLocale {
public:
    ScopedTextLocale(std::string locale, std::string timeZone);
    ~ScopedTextLocale();
    ScopedTextLocale(const ScopedTextLocale&) = delete;
    ScopedTextLocale& operator=(const ScopedTextLocale&) = delete;

private:
    std::optional<TextLocale> previous_;
};

/// The date formatted with an ICU skeleton ("EEEdMMMjmm"): the fields it names, in the order and with the
/// punctuation the locale gives them.
std::string formatDate(platform::Date date, std::string_view skeleton);
/// The time of day in the locale's short time style.
std::string formatShortTime(platform::Date date);
/// The date in the locale's long date style followed by the time in its short time style.
std::string formatLongDateShortTime(platform::Date date);
/// The date alone in the locale's long date style (the month spelled out).
std::string formatLongDate(platform::Date date);
/// The date in the locale's medium date style (the month abbreviated) with the time in its short style.
std::string formatMediumDateShortTime(platform::Date date);

enum class DayRelation { sameDay, dayBefore, other };
/// Whether `date` falls on the calendar day of `now`, on the day before it, or elsewhere, in the current
/// calendar and time zone.
DayRelation dayRelation(platform::Date date, platform::Date now);

}  // namespace vestagon
