#include "Kestrane/owner/views/PinEntry.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace vestagon {

std::pair<std::string, std::size_t> numberCharacters(std::string_view text, std::size_t limit) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    std::string kept;
    std::size_t count = 0;
    if (U_FAILURE(status)) return {kept, count};
    breaks->setText(u);
    for (int32_t start = breaks->first(), end = breaks->next(); end != icu::BreakIterator::DONE && count < limit;
         start = end, end = breaks->next()) {
        // A character is a number when its first scalar has a numeric type: '7', '٣', '½', '㊈'.
        if (u_getIntPropertyValue(u.char32At(start), UCHAR_NUMERIC_TYPE) == U_NT_NONE) continue;
        u.tempSubStringBetween(start, end).toUTF8String(kept);
        ++count;
    }
    return {kept, count};
}

std::size_t PinEntry::count() const { return numberCharacters(digits, 6).second; }

std::optional<std::string> PinEntry::accept(std::string_view text) {
    auto [fresh, freshCount] = numberCharacters(text, 6);
    if (freshCount > count()) message.reset();
    if (freshCount != 6) {
        digits = fresh;
        return std::nullopt;
    }
    bool changed = fresh != digits;
    digits = fresh;
    if (!changed) return std::nullopt;
    return fresh;
}

}  // namespace vestagon
