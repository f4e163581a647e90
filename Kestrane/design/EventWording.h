#pragma once
// Short English phrases for times, counts and states, as the advanced window and the unlock log show them;
// the words of an unlock itself are in Kestrane/core/UnlockWording.h. Each depends only on its arguments
// and, for times and dates, on the current locale, calendar and time zone (shared/TextLocale.h).
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"

namespace vestagon {

// Times and days
/// "<time> today", "<time> yesterday", or the short date and time.
std::string relativeDay(platform::Date date, platform::Date now);
/// "today at <time>", "yesterday at <time>", or the short date and time.
std::string relativeDayAt(platform::Date date, platform::Date now);
/// "Today", "Yesterday", or the weekday, day and month in full.
std::string daySectionTitle(platform::Date date, platform::Date now);
/// "just now", "N minutes ago", "N hours ago", or the short date and time from a day on.
std::string agoWords(platform::Date date, platform::Date now);

// Counts
std::string attentionWords(int count);

// Watched items
std::string watchedFootnote(const std::optional<std::string>& names, bool armed);

// States and summaries
std::optional<std::string> turnedOnWords(const std::optional<std::string>& by);
std::string upToDateWords(std::string_view version);
std::string wasMeExplanation(bool hasPhoto, bool hasVideo);

}  // namespace vestagon
