#include "Kestrane/core/UnlockWording.h"

#include <unicode/datefmt.h>
#include <unicode/unistr.h>

#include <memory>

#include "Kestrane/account/WatchKind.h"
#include "Kestrane/core/WatchHitWording.h"
#include "platform/foundation/UnicodeText.h"

namespace vestagon {

using platform::trimmedText;

namespace {

std::string count(long long n, const char* one, const char* many) {
    return n == 1 ? std::string("1 ") + one : std::to_string(n) + " " + many;
}

// The time of day in the user's locale and time zone, short style, no date.
std::string shortTime(platform::Date at) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort));
    if (!format) return {};
    icu::UnicodeString out;
    format->format(static_cast<UDate>(at.since1970() * 1000.0), out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

std::string tryPhrase(const char* what, std::int64_t count) {
    return std::string(what) + (count == 1 ? std::string("once") : std::to_string(count) + " times");
}

/// A notice's title is a sentence without its final full stop.
std::string noticeTitle(std::string sentence) {
    if (!sentence.empty() && sentence.back() == '.') sentence.pop_back();
    return sentence;
}

}  // namespace

std::string unlockHeadline(bool attemptOnly, const std::optional<std::string>& when) {
    const std::string sentence = attemptOnly ? "A wrong Vestagon PIN or answer was typed"
                                             : "Someone unlocked your computer";
    return sentence + (when ? " at " + *when : std::string()) + ".";
}

std::optional<std::string> triggerHeadline(const std::optional<std::string>& kind,
                                           const std::optional<std::string>& name) {
    if (!kind) return std::nullopt;
    if (*kind == "power-unplugged") return "Your computer's power adapter was unplugged.";
    if (*kind == "lid-closed") return "Your computer's lid was closed.";
    if (*kind == "idle-return") return "Someone used your computer after it was left untouched.";
    auto watched = watchKindOnWire(*kind);
    if (!watched) return std::nullopt;
    std::string trimmed = name ? trimmedText(*name) : std::string();
    if (trimmed.empty()) return "Someone opened " + std::string(names(*watched).unnamed) + " on your computer.";
    return watchHitWording(*kind, trimmed);
}

std::string openingWords(const UnlockEvent::Trigger& opening) {
    return itemWords(watchKindOnWire(opening.kind).value_or(WatchKind::file), trimmedText(opening.name));
}

std::optional<std::string> alsoOpenedLine(const std::vector<UnlockEvent::Trigger>& openings) {
    std::vector<std::string> words;
    words.reserve(openings.size());
    for (const auto& opening : openings) words.push_back(openingWords(opening));
    const std::size_t n = words.size();
    if (n == 0) return std::nullopt;
    std::string line = "Also opened ";
    if (n == 1) return line + words[0];
    if (n >= 4) return line + words[0] + ", " + words[1] + " and " + std::to_string(n - 2) + " more";
    for (std::size_t i = 0; i + 1 < n; ++i) line += (i > 0 ? ", " : "") + words[i];
    return line + " and " + words[n - 1];
}

OpeningLines openingLines(const UnlockEvent& unlock) {
    std::optional<UnlockEvent::Trigger> source = unlock.trigger;
    if (!source && !unlock.alsoOpened.empty()) source = unlock.alsoOpened.front();
    OpeningLines lines;
    if (source) lines.headline = triggerHeadline(source->kind, source->name);
    if (lines.headline && unlock.watchedOpenings >= 2)
        lines.openedTimes = "Opened " + std::to_string(unlock.watchedOpenings) + " times";
    lines.alsoOpened = alsoOpenedLine(unlock.otherOpenings());
    return lines;
}

std::string watchedKindWords(std::string_view kind, const std::optional<std::string>& name) {
    std::string trimmedName = name ? trimmedText(*name) : std::string();
    auto watched = watchKindOnWire(kind);
    if (watched) return itemWords(*watched, trimmedName);
    return trimmedName.empty() ? "something watched" : "'" + trimmedName + "'";
}

std::string openedItemWords(std::string_view kind, const std::optional<std::string>& name,
                            const std::optional<std::string>& place) {
    std::string phrase = watchedKindWords(kind, name);
    if (!wireNames(kind, WatchKind::tripwire) || !place) return phrase;
    std::string where = trimmedText(*place);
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

std::optional<std::string> tripwirePlace(const std::string& kind, const std::string& name,
                                         const std::vector<TripwireSpot>& tripwires) {
    if (!wireNames(kind, WatchKind::tripwire)) return std::nullopt;
    for (const auto& t : tripwires)
        if (t.name == name) return t.place;
    return std::nullopt;
}

std::optional<std::string> photoProblemWords(std::optional<UnlockEvent::PhotoProblem> problem) {
    if (!problem) return std::nullopt;
    switch (*problem) {
        case UnlockEvent::PhotoProblem::cameraDenied: return "No photo: Vestagon's camera access was switched off.";
        case UnlockEvent::PhotoProblem::cameraFailed: return "No photo: the camera couldn't be used.";
        case UnlockEvent::PhotoProblem::dark: return "The photo is dark: the camera may have been covered.";
        case UnlockEvent::PhotoProblem::closedEarly: return "No photo: Vestagon was closed before the photo was saved.";
    }
    return std::nullopt;
}

std::optional<std::string> photoProblemLine(const UnlockEvent& unlock, bool hasImage) {
    // A photo of an opening speaks for itself, whatever the unlock's own photos went through.
    if (hasImage && !unlock.openingPhotos.empty()) return std::nullopt;
    if (unlock.photoProblem) return photoProblemWords(unlock.photoProblem);
    if (hasImage) return std::nullopt;
    return photoProblemWords(UnlockEvent::PhotoProblem::cameraFailed);
}

std::string wrongAnswerWords(int n) { return count(n, "wrong answer", "wrong answers"); }

std::optional<std::string> wrongPinWords(int wrongPins, int wrongAnswers) {
    std::vector<std::string> parts;
    if (wrongPins > 0) parts.push_back(count(wrongPins, "wrong PIN", "wrong PINs"));
    if (wrongAnswers >= 1) parts.push_back(wrongAnswerWords(wrongAnswers));
    if (parts.empty()) return std::nullopt;
    return parts.size() == 1 ? parts[0] : parts[0] + " and " + parts[1];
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

std::string noticeBody(platform::Date at, std::int64_t wrongPINs, std::int64_t wrongAnswers) {
    std::string phrases;
    if (wrongPINs > 0) phrases = tryPhrase("your Vestagon PIN wrong ", wrongPINs);
    if (wrongAnswers > 0) {
        if (!phrases.empty()) phrases += " and ";
        phrases += tryPhrase("your secret answer wrong ", wrongAnswers);
    }
    std::string tail = phrases.empty() ? std::string() : " They then got " + phrases + ".";
    return "At " + shortTime(at) + ", while Vestagon was on." + tail + " Open Vestagon to see who.";
}

std::string unlockedNoticeTitle() { return noticeTitle(unlockHeadline(false)); }

std::string openedNoticeTitle(std::string_view kind, std::string_view name) {
    const std::string trimmed = trimmedText(name);
    return noticeTitle(trimmed.empty() ? std::string("Someone opened something you watch on your computer.")
                                       : watchHitWording(kind, trimmed));
}

}  // namespace vestagon
