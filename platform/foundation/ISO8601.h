#pragma once
// ISO 8601 internet date-times, the text form of dates in records and on the wire.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"

namespace platform {

/// "2026-01-05T09:00:00Z": UTC, whole seconds (the fraction is dropped, rounding toward the past).
std::string iso8601(Date date);

/// Reads "YYYY-MM-DDTHH:MM:SS" with an optional fraction of a second and "Z" or an offset ("+02:00",
/// "-0530"). Anything else, or a field out of range, gives none.
std::optional<Date> parseISO8601(std::string_view text);

}  // namespace platform
