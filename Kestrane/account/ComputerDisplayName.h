#pragma once
// The computer's display name, as everything the program sends or shows names it: the name the owner chose
// ("device.name" in the user defaults), else the computer's own name, cleaned; "Mac" when nothing is left.
//
// Cleaning: control and format characters (Cc, Cf) removed, white space trimmed from both ends, then at most
// 40 user-perceived characters kept (the cut is not trimmed again). Nothing is cached: each call reads the
// defaults and the system. Main actor.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Defaults.h"

namespace vestagon {

/// Every scalar of general category Cc or Cf removed; the others keep their order.
std::string removingControlCharacters(std::string_view text);
/// White space and line breaks trimmed from both ends.
std::string trimmingWhitespace(std::string_view text);
/// The first `count` grapheme clusters of `text`.
std::string firstCharacters(std::string_view text, int count);
/// The cleaning above.
std::string cleanComputerName(std::string_view name);

/// The computer's name, cleaned; "Mac" when nothing is left.
std::string computerName();
/// The owner's stored name, cleaned, when anything is left; else computerName().
std::string computerDisplayName(const platform::Defaults& defaults = platform::Defaults::standard());
/// Stores the cleaned name, or removes "device.name" when it is empty or equals computerName().
void setComputerDisplayName(std::string_view name, platform::Defaults& defaults = platform::Defaults::standard());

}  // namespace vestagon
