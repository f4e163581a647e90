#pragma once
// keyedHash() as the hash of an unordered table of strings that come from outside: file names and paths from
// a folder listing, names in state.json, bus names and the links they send. The standard library's string
// hash has a fixed seed, so anyone can name files that all land in one slot (see KeyedHash.h).
//
//   std::unordered_map<std::string, Date, platform::KeyedStringHash> seen;   // paths from a folder listing
#include <cstddef>
#include <string_view>

#include "platform/foundation/KeyedHash.h"

namespace platform {

struct KeyedStringHash {
    std::size_t operator()(std::string_view text) const noexcept { return static_cast<std::size_t>(keyedHash(text)); }
};

}  // namespace platform
