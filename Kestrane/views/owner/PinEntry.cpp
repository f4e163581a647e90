#include "Kestrane/views/owner/PinEntry.h"

#include <unicode/uchar.h>

#include <utility>

#include "platform/foundation/Data.h"
#include "platform/foundation/UnicodeText.h"

namespace vestagon {

std::pair<std::string, std::size_t> numberCharacters(std::string_view text, std::size_t limit) {
    // The text is a PIN as it is typed: every copy made here is wiped, and the kept digits never grow into
    // a new buffer (a freed one would keep them).
    icu::UnicodeString u = platform::unicode(text);
    std::string kept;
    kept.reserve(text.size());
    std::size_t count = 0;
    if (auto breaks = platform::characterBreaks(u)) {
        for (int32_t start = breaks->first(), end = breaks->next(); end != icu::BreakIterator::DONE && count < limit;
             start = end, end = breaks->next()) {
            // A character is a number when its first scalar has a numeric type: '7', '٣', '½', '㊈'.
            if (u_getIntPropertyValue(u.char32At(start), UCHAR_NUMERIC_TYPE) == U_NT_NONE) continue;
            u.tempSubStringBetween(start, end).toUTF8String(kept);
            ++count;
        }
    }
    platform::secureWipe(u);
    return {std::move(kept), count};
}

std::size_t PinEntry::count() const {
    auto [kept, count] = numberCharacters(digits, 6);
    platform::secureWipe(kept);
    return count;
}

std::optional<std::string> PinEntry::accept(std::string_view text) {
    auto [fresh, freshCount] = numberCharacters(text, 6);
    if (freshCount > count()) message.reset();
    if (freshCount > 0) acceptedDots = 0;
    std::optional<std::string> six;
    if (freshCount == 6 && fresh != digits) six = fresh;
    platform::secureWipe(digits);
    digits = std::move(fresh);
    return six;
}

}  // namespace vestagon
