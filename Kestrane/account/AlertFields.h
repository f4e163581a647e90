#pragma once
// Tidying of free text that comes from outside the program (a watched item's name) before it travels with
// an alert or is sealed beside a vault photo.
#include <optional>
#include <string>
#include <string_view>

namespace vestagon {

/// Bidirectional marks and byte-order marks are dropped; line and paragraph separators and control and
/// format characters become spaces; runs of spaces fold into one and the ends are trimmed; at most 80
/// user-perceived characters are kept. None when nothing is left.
std::optional<std::string> cleanAlertField(std::string_view text);

}  // namespace vestagon
