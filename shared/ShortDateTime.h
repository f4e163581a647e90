#pragma once
// The one date-and-time text used where a relative day does not apply.
#include <string>

#include "platform/foundation/Date.h"

namespace vestagon {

/// Abbreviated weekday, day of the month, abbreviated month, hour (with an abbreviated day period where the
/// locale's clock has twelve hours) and minute, in the order and punctuation of the current locale, in the
/// current time zone.
std::string shortDateTime(platform::Date date);

}  // namespace vestagon
