#include "Kestrane/owner/WeakPIN.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/foundation/UnicodeText.h"

namespace vestagon {

namespace {

/// The whole-number value of one character (a single code point with an integral numeric value).
std::optional<std::int64_t> wholeNumberValue(const icu::UnicodeString& character) {
    if (character.countChar32() != 1) return std::nullopt;
    double value = u_getNumericValue(character.char32At(0));
    if (value == U_NO_NUMERIC_VALUE || value < 0 || value != std::floor(value) || value > 1e15) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

struct Digits {
    std::vector<std::int64_t> values;
    std::size_t characters = 0;
};

Digits digitsOf(std::string_view pin) {
    Digits out;
    icu::UnicodeString text = platform::unicode(pin);
    if (auto breaks = platform::characterBreaks(text)) {
        for (int32_t start = breaks->first(), end = breaks->next(); end != icu::BreakIterator::DONE;
             start = end, end = breaks->next()) {
            ++out.characters;
            if (auto digit = wholeNumberValue(text.tempSubStringBetween(start, end))) out.values.push_back(*digit);
        }
    } else {
        out.characters = static_cast<std::size_t>(text.countChar32());
    }
    // A PIN being chosen: its copy goes with the check.
    platform::secureWipe(text);
    return out;
}

/// True when digit i + period equals digit i for every i.
bool repeatsWithPeriod(const std::vector<std::int64_t>& d, std::size_t period) {
    for (std::size_t i = 0; i + period < d.size(); ++i)
        if (d[i] != d[i + period]) return false;
    return true;
}

/// True when every digit is `step` more than the one before it.
bool runsBy(const std::vector<std::int64_t>& d, std::int64_t step) {
    for (std::size_t i = 1; i < d.size(); ++i)
        if (d[i] - d[i - 1] != step) return false;
    return true;
}

}  // namespace

bool isWeakPIN(std::string_view pin) {
    Digits digits = digitsOf(pin);
    const auto& d = digits.values;
    if (d.empty() || d.size() < digits.characters) return true;
    if (repeatsWithPeriod(d, 1)) return true;
    if (runsBy(d, 1) || runsBy(d, -1)) return true;
    if (d.size() > 2 && repeatsWithPeriod(d, 2)) return true;
    if (d.size() > 3 && repeatsWithPeriod(d, 3)) return true;
    return std::find(weakPINList.begin(), weakPINList.end(), pin) != weakPINList.end();
}

}  // namespace vestagon
