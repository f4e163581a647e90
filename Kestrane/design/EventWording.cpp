#include "Kestrane/design/EventWording.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cmath>
#include <utility>
#include <vector>

#include "shared/ShortDateTime.h"
#include "shared/TextLocale.h"

namespace vestagon {

namespace {

/// `s` without the characters at either end that `strip` accepts (by code point).
template <class Strip>
std::string trimmed(std::string_view s, Strip strip) {
    // Code point boundaries, found front to back.
    std::vector<std::pair<int32_t, UChar32>> points;
    auto len = static_cast<int32_t>(s.size());
    for (int32_t i = 0; i < len;) {
        int32_t at = i;
        UChar32 c;
        U8_NEXT(s.data(), i, len, c);
        points.emplace_back(at, c);
    }
    std::size_t first = 0, last = points.size();
    while (first < last && points[first].second >= 0 && strip(points[first].second)) ++first;
    while (last > first && points[last - 1].second >= 0 && strip(points[last - 1].second)) --last;
    if (first == last) return {};
    auto start = static_cast<std::size_t>(points[first].first);
    auto end = last < points.size() ? static_cast<std::size_t>(points[last].first) : s.size();
    return std::string(s.substr(start, end - start));
}

/// Spaces and tabs only: line breaks stay.
std::string trimmedSpace(std::string_view s) {
    return trimmed(s, [](UChar32 c) { return u_isblank(c) != 0; });
}

}  // namespace

std::string relativeDay(platform::Date date, platform::Date now) {
    switch (dayRelation(date, now)) {
        case DayRelation::sameDay: return formatShortTime(date) + " today";
        case DayRelation::dayBefore: return formatShortTime(date) + " yesterday";
        case DayRelation::other: break;
    }
    return shortDateTime(date);
}

std::string relativeDayAt(platform::Date date, platform::Date now) {
    switch (dayRelation(date, now)) {
        case DayRelation::sameDay: return "today at " + formatShortTime(date);
        case DayRelation::dayBefore: return "yesterday at " + formatShortTime(date);
        case DayRelation::other: break;
    }
    return shortDateTime(date);
}

std::string daySectionTitle(platform::Date date, platform::Date now) {
    switch (dayRelation(date, now)) {
        case DayRelation::sameDay: return "Today";
        case DayRelation::dayBefore: return "Yesterday";
        case DayRelation::other: break;
    }
    return formatDate(date, "EEEEMMMMd");
}

std::string agoWords(platform::Date date, platform::Date now) {
    double s = now.since(date);
    if (!(s >= 60)) return "just now";
    double m = std::trunc(s / 60);
    if (m <= 59) return m == 1 ? "1 minute ago" : std::to_string(static_cast<long long>(m)) + " minutes ago";
    if (m > 1439) return shortDateTime(date);
    if (m < 120) return "1 hour ago";
    return std::to_string(static_cast<long long>(m / 60)) + " hours ago";
}

std::string attentionWords(int n) {
    if (n < 1) return "Everything Vestagon needs is in place.";
    if (n == 1) return "One thing needs attention.";
    return std::to_string(n) + " things need attention.";
}

std::string watchedFootnote(const std::optional<std::string>& names, bool armed) {
    std::string sentence = armed ? "While Vestagon is on, anyone who opens one is photographed, just like an unlock."
                                 : "Watched while Vestagon is on.";
    return names ? *names + ". " + sentence : sentence;
}

std::optional<std::string> turnedOnWords(const std::optional<std::string>& by) {
    if (!by) return std::nullopt;
    if (*by == "owner") return "turned on by you";
    if (*by == "schedule") return "turned on as scheduled";
    if (*by == "remote") return "turned on remotely";
    if (*by == "iphone-away") return "turned on because your iPhone wasn't near";
    return std::nullopt;
}

std::string upToDateWords(std::string_view version) {
    std::string v = trimmedSpace(version);
    return v.empty() ? "Up to date" : "Up to date, " + v;
}

std::string wasMeExplanation(bool hasPhoto, bool hasVideo) {
    if (!hasPhoto && !hasVideo) return "That was me deletes this record from this computer.";
    std::string subject = hasPhoto && hasVideo ? "photo and video" : hasPhoto ? "photo" : "video";
    std::string out = "That was me deletes this unlock's " + subject +
                      " from this computer, and from your web "
                      "vault if that is on.";
    if (hasPhoto) out += " The photo was taken with this computer's camera.";
    return out;
}

}  // namespace vestagon
