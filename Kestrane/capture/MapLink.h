#pragma once
// The web address of a map centred on an unlock's location.
#include <optional>
#include <string>

namespace vestagon {

/// The public web map that the links open.
inline constexpr const char* mapHost = "maps.apple.com";

/// "https://maps.apple.com/?ll=45.00000,7.12346&q=Vestagon"; none unless both numbers are finite,
/// |lat| <= 90 and |lon| <= 180.
std::optional<std::string> mapLink(double lat, double lon);

}  // namespace vestagon
