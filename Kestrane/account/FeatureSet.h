#pragma once
// The service's feature switches.
#include <array>
#include <optional>
#include <set>
#include <string_view>

namespace vestagon {

enum class DripFeature { watched, tripwires, backstop, otherDevices };

inline constexpr std::array<DripFeature, 4> allDripFeatures = {DripFeature::watched, DripFeature::tripwires,
                                                               DripFeature::backstop, DripFeature::otherDevices};

inline std::string_view text(DripFeature feature) {
    switch (feature) {
        case DripFeature::watched: return "watched";
        case DripFeature::tripwires: return "tripwires";
        case DripFeature::backstop: return "backstop";
        case DripFeature::otherDevices: return "otherDevices";
    }
    return "";
}

/// Exact, case-sensitive match of a raw value.
inline std::optional<DripFeature> dripFeatureFrom(std::string_view value) {
    for (DripFeature f : allDripFeatures)
        if (text(f) == value) return f;
    return std::nullopt;
}

/// The switches the service has turned on.
struct FeatureSet {
    std::set<DripFeature> on;

    static FeatureSet none() { return {}; }
    bool contains(DripFeature feature) const { return on.count(feature) != 0; }
    bool operator==(const FeatureSet&) const = default;
};

}  // namespace vestagon
