#pragma once
// Tidying of free text that travels with an alert or a vault photo.
#include <string>
#include <string_view>

namespace vestagon {

/// Drops control characters and keeps at most 80 characters (code points; a cut never splits one).
std::string cleanAlertField(std::string_view text);

}  // namespace vestagon
