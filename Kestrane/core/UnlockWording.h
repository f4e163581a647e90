#pragma once
// The words of one unlock: what set it off, what else was opened, the photo's problem, the wrong tries and
// where its alert and vault copy stand. Every screen that shows an unlock (the guarded window, the Unlocks
// pane and the history, the dashboard card, the desktop notice) words it from here, so that one unlock
// reads the same everywhere. Each depends only on its arguments.
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrane/core/UnlockEvent.h"
#include "platform/foundation/Date.h"

namespace vestagon {

/// "Someone unlocked your computer." or, for a wrong try made while no unlock was in hand, "A wrong Vestagon
/// PIN or answer was typed."; with `when`, " at <when>" before the full stop.
std::string unlockHeadline(bool attemptOnly, const std::optional<std::string>& when = std::nullopt);

// What was opened
/// The headline of a trigger: "Your computer's lid was closed.", "Someone opened 'Taxes' on your
/// computer.", ...; none for no kind or a kind that isn't listed (kinds compare exactly).
std::optional<std::string> triggerHeadline(const std::optional<std::string>& kind,
                                           const std::optional<std::string>& name);
/// One opening in a list: its trimmed name (quoted unless it is an app), or the words for its kind.
std::string openingWords(const UnlockEvent::Trigger& opening);
/// "Also opened A", "Also opened A and B", "Also opened A, B and C", "Also opened A, B and 2 more"; none
/// for no openings.
std::optional<std::string> alsoOpenedLine(const std::vector<UnlockEvent::Trigger>& openings);

/// What set an unlock off, how often it was opened, and what else was opened.
struct OpeningLines {
    std::optional<std::string> headline;
    std::optional<std::string> openedTimes;
    std::optional<std::string> alsoOpened;
    bool operator==(const OpeningLines&) const = default;
};
OpeningLines openingLines(const UnlockEvent& unlock);

/// A named item (quoted unless it is an app) or the words for its kind.
std::string watchedKindWords(std::string_view kind, const std::optional<std::string>& name);
/// As watchedKindWords, naming the folder of a named tripwire.
std::string openedItemWords(std::string_view kind, const std::optional<std::string>& name,
                            const std::optional<std::string>& place);
/// The first three triggers (any record with `kind` and `name` texts) named and joined, then how many
/// more; nothing for none.
template <class Trigger>
requires requires(const Trigger& t) {
    { t.kind } -> std::convertible_to<std::string>;
    { t.name } -> std::convertible_to<std::string>;
}
std::optional<std::string> joinedNames(const std::vector<Trigger>& triggers);

/// Where a tripwire of that name lies: the place of the first watched tripwire so named.
struct TripwireSpot {
    std::string name = {};
    std::optional<std::string> place = {};
};
std::optional<std::string> tripwirePlace(const std::string& kind, const std::string& name,
                                         const std::vector<TripwireSpot>& tripwires);

// The photo
/// The sentence shown for a photo problem; none for a fine photo.
std::optional<std::string> photoProblemWords(std::optional<UnlockEvent::PhotoProblem> problem);
/// The line under the guarded window's photo card about why there is no photo or why it may be dark; none
/// when all is well.
std::optional<std::string> photoProblemLine(const UnlockEvent& unlock, bool hasImage);

// The wrong tries
std::string wrongAnswerWords(int count);
/// "N wrong PINs and M wrong answers", either part alone, or nothing.
std::optional<std::string> wrongPinWords(int wrongPins, int wrongAnswers);

// Its alert and copies
std::string captureSummary(bool withVideo, const std::optional<std::string>& email, bool savedToVault);
std::optional<std::string> alertMailState(std::string_view state, const std::optional<std::string>& email);
std::optional<std::string> vaultSaveState(std::string_view state);

// The desktop notice
/// "At <time>, while Vestagon was on.", the wrong tries that followed, " Open Vestagon to see who.".
std::string noticeBody(platform::Date at, std::int64_t wrongPINs, std::int64_t wrongAnswers);
/// The unlock notice's title: the unlock's headline without its final full stop.
std::string unlockedNoticeTitle();
/// The opened notice's title: the watch-hit sentence without its final full stop.
std::string openedNoticeTitle(std::string_view kind, std::string_view name);

namespace detail {
/// The phrases joined ("A", "A and B", "A, B and C"), then ", and N more" for the rest of `total`.
std::optional<std::string> joinPhrases(const std::vector<std::string>& phrases, std::size_t total);
}  // namespace detail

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
