#pragma once
// UTF-8 text to ICU's UTF-16 strings and back, for the code that measures, trims or normalises text by
// code point or grapheme. Header only: its users link ICU's common library themselves.
//
//   icu::UnicodeString name = platform::unicode(typed);   // invalid UTF-8 reads as U+FFFD
//   std::string back = platform::utf8(name.trim());
#include <unicode/unistr.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace platform
