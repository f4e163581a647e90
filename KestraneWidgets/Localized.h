#pragma once
// The widget's localisable texts: the English text is the key, and with no translations it is also the
// text shown. A text with one argument is its literal followed by the argument.
#include <string>
#include <string_view>

namespace vestagon {

inline std::string localized(std::string_view key) { return std::string(key); }
/// "since " + "09:41": the literal key, then its one argument.
inline std::string localized(std::string_view literal, std::string_view argument) {
    return std::string(literal) + std::string(argument);
}

}  // namespace vestagon
