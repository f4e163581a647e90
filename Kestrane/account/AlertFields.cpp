#include "Kestrane/account/AlertFields.h"

#include <algorithm>
#include <array>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace vestagon {

namespace {

// Marks that could make a name read differently from what it is: removed outright, not spaced.
constexpr std::array<UChar32, 13> kRemoved = {0x200E, 0x200F, 0x061C, 0xFEFF, 0x202A, 0x202B, 0x202C,
                                              0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
constexpr int32_t kLongest = 80;

bool becomesSpace(UChar32 c) {
    if (c == 0x2028 || c == 0x2029) return true;
    auto type = u_charType(c);
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

}  // namespace

std::optional<std::string> cleanAlertField(std::string_view text) {
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString kept;
    for (int32_t i = 0; i < input.length(); i = input.moveIndex32(i, 1)) {
        UChar32 c = input.char32At(i);
        if (std::find(kRemoved.begin(), kRemoved.end(), c) != kRemoved.end()) continue;
        kept.append(becomesSpace(c) ? UChar32(0x20) : c);
    }

    // Pieces between spaces, joined by one space: trimmed, runs folded. Other blanks stay as they are.
    icu::UnicodeString joined;
    int32_t start = 0;
    while (start <= kept.length()) {
        int32_t end = kept.indexOf(char16_t(0x20), start);
        if (end < 0) end = kept.length();
        if (end > start) {
            if (!joined.isEmpty()) joined.append(char16_t(0x20));
            joined.append(kept, start, end - start);
        }
        start = end + 1;
    }
    if (joined.isEmpty()) return std::nullopt;

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status) && characters) {
        characters->setText(joined);
        int32_t count = 0;
        int32_t boundary = characters->first();
        for (int32_t next = characters->next(); next != icu::BreakIterator::DONE; next = characters->next()) {
            if (++count > kLongest) break;
            boundary = next;
        }
        joined.truncate(boundary);
    }
    std::string out;
    joined.toUTF8String(out);
    return out;
}

}  // namespace vestagon
