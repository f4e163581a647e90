#pragma once
// Short English phrases for times, counts and the stored words of the guard's records, as the advanced
// window and the unlock log show them. Each depends only on its arguments and, for times and dates, on the
// current locale, calendar and time zone (shared/TextLocale.h).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Date.h"

namespace vestagon {

/// An observed opening of a watched item, as the dashboard lists them.
struct WatchedOpening {
    std::string kind;
    std::optional<std::string> name = std::nullopt;
    /// The folder a tripwire lies in.
    std::optional<std::string> place = std::nullopt;
};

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
std::string wrongAnswerWords(int count);
/// "N wrong PINs and M wrong answers", either part alone, or nothing.
std::optional<std::string> wrongPinWords(int wrongPins, int wrongAnswers);
std::string attentionWords(int count);

// Watched items
/// A named item (quoted unless it is an app) or the words for its kind.
std::string watchedKindWords(std::string_view kind, const std::optional<std::string>& name);
/// As watchedKindWords, naming the folder of a named tripwire.
std::string openedItemWords(std::string_view kind, const std::optional<std::string>& name,
                            const std::optional<std::string>& place);
/// The first three openings named and joined, then how many more; nothing for none.
std::optional<std::string> joinedNames(const std::vector<WatchedOpening>& openings);
/// The same for triggers (any record with `kind` and `name` texts).
template <class Trigger>
    requires requires(const Trigger& t) {
        { t.kind } -> std::convertible_to<std::string>;
        { t.name } -> std::convertible_to<std::string>;
    }
std::optional<std::string> joinedNames(const std::vector<Trigger>& triggers);
std::string watchedFootnote(const std::optional<std::string>& names, bool armed);

// States and summaries
std::optional<std::string> turnedOnWords(const std::optional<std::string>& by);
std::string upToDateWords(std::string_view version);
std::string captureSummary(bool withVideo, const std::optional<std::string>& email, bool savedToVault);
std::optional<std::string> alertMailState(std::string_view state, const std::optional<std::string>& email);
std::optional<std::string> vaultSaveState(std::string_view state);
std::string wasMeExplanation(bool hasPhoto, bool hasVideo);
/// The text with its first character in upper case, in any script.
std::string firstUpper(const std::string& text);

namespace detail {
std::optional<std::string> joinPhrases(const std::vector<std::string>& phrases, std::size_t total);
}

template <class Trigger>
    requires requires(const Trigger& t) {
        { t.kind } -> std::convertible_to<std::string>;
        { t.name } -> std::convertible_to<std::string>;
    }
std::optional<std::string> joinedNames(const std::vector<Trigger>& triggers) {
    std::vector<std::string> phrases;
    for (std::size_t i = 0; i < triggers.size() && i < 3; ++i)
        phrases.push_back(watchedKindWords(triggers[i].kind, std::optional<std::string>(triggers[i].name)));
    return detail::joinPhrases(phrases, triggers.size());
}

}  // namespace vestagon
