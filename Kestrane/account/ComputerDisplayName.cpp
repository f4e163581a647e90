// The display name and its cleaning.
#include "Kestrane/account/ComputerDisplayName.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

#include "platform/system/ComputerName.h"

namespace vestagon {

namespace {

constexpr int longestName = 40;

bool isWhite(UChar32 c) { return u_isWhitespace(c) || c == 0x85 || c == 0xA0 || u_charType(c) == U_SPACE_SEPARATOR; }

}  // namespace

std::string trimmingWhitespace(std::string_view text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    int32_t start = 0, end = s.length();
    while (start < end && isWhite(s.char32At(start))) start = s.moveIndex32(start, 1);
    while (end > start && isWhite(s.char32At(s.moveIndex32(end, -1)))) end = s.moveIndex32(end, -1);
    std::string out;
    s.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

std::string removingControlCharacters(std::string_view text) {
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString kept;
    for (int32_t i = 0; i < input.length(); i = input.moveIndex32(i, 1)) {
        UChar32 c = input.char32At(i);
        auto type = u_charType(c);
        if (type != U_CONTROL_CHAR && type != U_FORMAT_CHAR) kept.append(c);
    }
    std::string out;
    kept.toUTF8String(out);
    return out;
}

std::string firstCharacters(std::string_view text, int count) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) return std::string(text);
    characters->setText(s);
    int32_t end = characters->first();
    int kept = 0;
    for (int32_t next = characters->next(); next != icu::BreakIterator::DONE && kept < count;
         next = characters->next()) {
        end = next;
        ++kept;
    }
    std::string out;
    s.tempSubStringBetween(0, end).toUTF8String(out);
    return out;
}

std::string cleanComputerName(std::string_view name) {
    return firstCharacters(trimmingWhitespace(removingControlCharacters(name)), longestName);
}

std::string computerName() {
    std::string name = cleanComputerName(platform::systemComputerName().value_or(""));
    return name.empty() ? std::string("Mac") : name;
}

std::string computerDisplayName(const platform::Defaults& defaults) {
    std::string chosen = cleanComputerName(defaults.stringForKey("device.name").value_or(""));
    return chosen.empty() ? computerName() : chosen;
}

void setComputerDisplayName(std::string_view name, platform::Defaults& defaults) {
    std::string cleaned = cleanComputerName(name);
    if (cleaned.empty() || cleaned == computerName())
        defaults.removeObjectForKey("device.name");
    else
        defaults.setString("device.name", cleaned);
}

}  // namespace vestagon
