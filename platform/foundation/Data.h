#pragma once
// Byte strings, their standard base64 form, and wiping buffers that held secrets.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using Data = std::vector<std::uint8_t>;

/// Standard alphabet, with "=" padding.
std::string base64Encode(std::span<const std::uint8_t> bytes);
inline std::string base64Encode(std::string_view text) {
    return base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}
/// Standard alphabet with padding; a length that is not a multiple of 4, a character outside the alphabet,
/// misplaced padding or white space gives none.
std::optional<Data> base64Decode(std::string_view text);

Data dataFrom(std::string_view text);
std::string stringFrom(std::span<const std::uint8_t> bytes);

/// Overwrites the bytes with zeros in a way the compiler keeps, then empties the buffer.
void secureWipe(Data& bytes);
void secureWipe(std::string& text);

}  // namespace platform
