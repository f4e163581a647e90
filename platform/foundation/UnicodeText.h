#pragma once
// UTF-8 text to ICU's UTF-16 strings and back, for the code that measures, trims or normalises text by
// code point or grapheme, and the small text helpers built on them. Header only: its users link ICU's
// common library themselves.
//
//   icu::UnicodeString name = platform::unicode(typed);   // invalid UTF-8 reads as U+FFFD
//   std::string back = platform::utf8(name.trim());
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <cstdint>
#include <cstring>
#include <memory>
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

/// A character (grapheme) break iterator over `text`, which must outlive it; none when ICU has no rules.
/// It reads the caller's string in place: one given the text as a UnicodeString keeps a copy of a short text
/// inside itself, which would outlive a secret (a PIN) in the freed iterator.
inline std::unique_ptr<icu::BreakIterator> characterBreaks(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return nullptr;
    UText reader = UTEXT_INITIALIZER;
    utext_openConstUnicodeString(&reader, &text, &status);
    breaks->setText(&reader, status);
    utext_close(&reader);
    if (U_FAILURE(status)) return nullptr;
    return breaks;
}

/// Overwrites the characters the string holds, to its whole capacity, then empties it (a secret's last copy).
inline void secureWipe(icu::UnicodeString& text) {
    char16_t* held = text.getBuffer(-1);
    if (held) explicit_bzero(held, sizeof(char16_t) * static_cast<std::size_t>(text.getCapacity()));
    text.releaseBuffer(0);
}

/// The text without Unicode white space (line breaks, no-break and ideographic spaces included) at its ends.
inline icu::UnicodeString trimmedOfWhiteSpace(const icu::UnicodeString& text) {
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && u_isUWhiteSpace(text.char32At(start))) start = text.moveIndex32(start, 1);
    while (end > start) {
        int32_t before = text.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(text.char32At(before))) break;
        end = before;
    }
    return icu::UnicodeString(text, start, end - start);
}

/// The text without Unicode white space or line breaks at either end.
inline std::string trimmedText(std::string_view text) { return utf8(trimmedOfWhiteSpace(unicode(text))); }

/// The text with its first character in upper case, in any script.
inline std::string firstUpper(const std::string& text) {
    icu::UnicodeString s = unicode(text);
    if (s.isEmpty()) return text;
    const int32_t end = s.moveIndex32(0, 1);
    icu::UnicodeString first(s, 0, end);
    first.toUpper();
    return utf8(first.append(s, end, s.length() - end));
}

}  // namespace platform
