#include "Kestrane/design/EventWording.h"

#include <unicode/unistr.h>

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

std::string trimmedSpaceAndLines(std::string_view s) {
    return trimmed(s, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
}

/// Spaces and tabs only: line breaks stay.
std::string trimmedSpace(std::string_view s) {
    return trimmed(s, [](UChar32 c) { return u_isblank(c) != 0; });
}

std::string count(long long n, const char* one, const char* many) {
    return n == 1 ? std::string("1 ") + one : std::to_string(n) + " " + many;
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

std::string wrongAnswerWords(int n) { return count(n, "wrong answer", "wrong answers"); }

std::optional<std::string> wrongPinWords(int wrongPins, int wrongAnswers) {
    std::vector<std::string> parts;
    if (wrongPins > 0) parts.push_back(count(wrongPins, "wrong PIN", "wrong PINs"));
    if (wrongAnswers >= 1) parts.push_back(wrongAnswerWords(wrongAnswers));
    if (parts.empty()) return std::nullopt;
    return parts.size() == 1 ? parts[0] : parts[0] + " and " + parts[1];
}

std::string attentionWords(int n) {
    if (n < 1) return "Everything Vestagon needs is in place.";
    if (n == 1) return "One thing needs attention.";
    return std::to_string(n) + " things need attention.";
}

std::string watchedKindWords(std::string_view kind, const std::optional<std::string>& name) {
    std::string trimmedName = name ? trimmedSpaceAndLines(*name) : std::string();
    if (!trimmedName.empty()) return kind == "watched-app" ? trimmedName : "'" + trimmedName + "'";
    if (kind == "watched-file") return "a watched file";
    if (kind == "watched-folder") return "a watched folder";
    if (kind == "watched-app") return "a watched app";
    if (kind == "tripwire") return "a tripwire file";
    return "something watched";
}

std::string openedItemWords(std::string_view kind, const std::optional<std::string>& name,
                            const std::optional<std::string>& place) {
    std::string phrase = watchedKindWords(kind, name);
    if (kind != "tripwire" || !place) return phrase;
    std::string where = trimmedSpaceAndLines(*place);
    if (where.empty() || phrase.empty() || phrase.front() != '\'') return phrase;
    return phrase + ", your tripwire in " + where;
}

std::optional<std::string> detail::joinPhrases(const std::vector<std::string>& phrases, std::size_t total) {
    if (phrases.empty()) return std::nullopt;
    std::string out;
    if (phrases.size() == 1)
        out = phrases[0];
    else if (phrases.size() == 2)
        out = phrases[0] + " and " + phrases[1];
    else
        out = phrases[0] + ", " + phrases[1] + " and " + phrases[2];
    std::size_t more = total - phrases.size();
    if (more == 1) out += ", and 1 more";
    if (more > 1) out += ", and " + std::to_string(more) + " more";
    return out;
}

std::optional<std::string> joinedNames(const std::vector<WatchedOpening>& openings) {
    std::vector<std::string> phrases;
    for (std::size_t i = 0; i < openings.size() && i < 3; ++i) {
        const auto& o = openings[i];
        std::string phrase = watchedKindWords(o.kind, o.name);
        if (o.kind == "tripwire") phrase += o.place ? " (a tripwire in " + *o.place + ")" : " (a tripwire)";
        phrases.push_back(std::move(phrase));
    }
    return detail::joinPhrases(phrases, openings.size());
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

std::string captureSummary(bool withVideo, const std::optional<std::string>& email, bool savedToVault) {
    std::string out = withVideo ? "Photo and 5-second video" : "Photo";
    std::vector<std::string> parts;
    if (email) parts.push_back("emailed to " + *email);
    if (savedToVault) parts.push_back("saved to your web vault");
    if (!parts.empty()) out += ", " + (parts.size() == 1 ? parts[0] : parts[0] + " and " + parts[1]);
    return out + ".";
}

std::optional<std::string> alertMailState(std::string_view state, const std::optional<std::string>& email) {
    if (state == "sent") return email ? "Sent to " + *email : std::string("Sent");
    if (state == "queued") return "Sending";
    if (state == "rejected") return "Couldn't be sent";
    return std::nullopt;
}

std::optional<std::string> vaultSaveState(std::string_view state) {
    if (state == "saved") return "Saved";
    if (state == "queued") return "Saving";
    if (state == "rejected") return "Couldn't be saved";
    return std::nullopt;
}

std::string wasMeExplanation(bool hasPhoto, bool hasVideo) {
    if (!hasPhoto && !hasVideo) return "That was me deletes this record from this computer.";
    std::string subject = hasPhoto && hasVideo ? "photo and video" : hasPhoto ? "photo" : "video";
    std::string out = "That was me deletes this unlock's " + subject + " from this computer, and from your web "
                                                                       "vault if that is on.";
    if (hasPhoto) out += " The photo was taken with this computer's camera.";
    return out;
}

std::string firstUpper(const std::string& text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    if (s.isEmpty()) return text;
    const int32_t end = s.moveIndex32(0, 1);
    icu::UnicodeString first(s, 0, end);
    first.toUpper();
    std::string out;
    first.append(s, end, s.length() - end).toUTF8String(out);
    return out;
}

}  // namespace vestagon
