#pragma once
// Where the computer was when an unlock happened: one location fix, kept in the unlock's record.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

namespace vestagon {

struct UnlockLocation {
    double lat = 0;             // degrees
    double lon = 0;             // degrees
    std::int64_t accuracy = 0;  // metres, never negative
    std::optional<std::string> place;

    /// {"lat", "lon", "accuracy"[, "place"]}; "place" only when set.
    platform::Json toJson() const;
    /// "lat", "lon" and "accuracy" are required and must be numbers (accuracy a whole one); "place" is
    /// read when present and not null. Anything else gives none.
    static std::optional<UnlockLocation> fromJson(const platform::Json& value);

    /// Both coordinates are finite numbers: only such a location can be written down.
    bool hasFiniteCoordinates() const;

    bool operator==(const UnlockLocation&) const = default;
};

/// Tidies a place name: trimmed, at most 80 user-perceived characters, no trailing commas or spaces;
/// none when nothing is left.
std::optional<std::string> cleanPlaceText(const std::optional<std::string>& text);

}  // namespace vestagon

template <>
struct std::hash<vestagon::UnlockLocation> {
    std::size_t operator()(const vestagon::UnlockLocation& location) const noexcept;
};
