#include "Kestrane/capture/MapLink.h"

#include <charconv>
#include <cmath>

namespace vestagon {

namespace {

/// "%.5f" without the locale: a Qt program runs with the user's LC_NUMERIC.
std::string fixed5(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 5);
    if (error != std::errc()) return {};
    return std::string(buffer, end);
}

}  // namespace

std::optional<std::string> mapLink(double lat, double lon) {
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90 || std::fabs(lon) > 180) return std::nullopt;
    const std::string latitude = fixed5(lat), longitude = fixed5(lon);
    if (latitude.empty() || longitude.empty()) return std::nullopt;
    return std::string("https://") + mapHost + "/?ll=" + latitude + "," + longitude + "&q=Vestagon";
}

}  // namespace vestagon
