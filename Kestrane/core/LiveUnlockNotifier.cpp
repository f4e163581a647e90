#include "Kestrane/core/LiveUnlockNotifier.h"

#include <unicode/datefmt.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>

#include "Kestrane/extras/WatchHitWording.h"
#include "platform/foundation/UUID.h"

namespace vestagon {

namespace {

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

// The name without white space and new lines at either end, in the Unicode sense (no-break spaces and line
// separators included). ICU's UTF-8 macros cast in the C way.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
std::string_view trimmed(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t previous = end;
        UChar32 c;
        U8_PREV(s, start, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}
#pragma GCC diagnostic pop

}  // namespace

const platform::NotificationCategory& unlockCategory() {
    static const platform::NotificationCategory category{"unlock", "Unlock alert"};
    return category;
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

std::string openedNoticeTitle(std::string_view kind, std::string_view name) {
    name = trimmed(name);
    std::string sentence =
        name.empty() ? std::string("Someone opened something you watch on your computer.")
                     : watchHitWording(kind, name);
    if (!sentence.empty() && sentence.back() == '.') sentence.pop_back();
    return sentence;
}

platform::Async<void> LiveUnlockNotifier::requestPermission() {
    centre_.registerCategories({unlockCategory()});
    co_await centre_.requestAuthorization();  // the answer does not matter: asked again at the next turn-on
}

void LiveUnlockNotifier::notifyUnlocked(platform::Date at, std::int64_t wrongPINs, std::int64_t wrongAnswers) {
    post("Someone unlocked your computer", at, wrongPINs, wrongAnswers);
}

void LiveUnlockNotifier::notifyOpened(const std::string& kind, const std::string& name, platform::Date at,
                                      std::int64_t wrongPINs, std::int64_t wrongAnswers) {
    post(openedNoticeTitle(kind, name), at, wrongPINs, wrongAnswers);
}

void LiveUnlockNotifier::post(std::string title, platform::Date at, std::int64_t wrongPINs,
                              std::int64_t wrongAnswers) {
    centre_.registerCategories({unlockCategory()});
    platform::NotificationRequest request;
    request.identifier = platform::UUID::random().uuidString();
    request.content.title = std::move(title);
    request.content.body = noticeBody(at, wrongPINs, wrongAnswers);
    request.content.defaultSound = true;
    request.content.categoryIdentifier = unlockCategory().identifier;
    request.content.threadIdentifier = "unlocks";
    request.content.relevanceScore = 1.0;
    request.triggerSeconds = 2.0;
    centre_.add(std::move(request));
}

}  // namespace vestagon
