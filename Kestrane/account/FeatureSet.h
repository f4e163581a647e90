#pragma once
// The service's feature switches.
#include <array>
#include <optional>
#include <set>
#include <string>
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

/// The raw values of the set's features in case order, joined by ","; "none" for the empty set.
std::string featureSetText(const FeatureSet& set);
/// The cache form {"on":[...]}.
std::string featureSetJson(const FeatureSet& set);
/// Reads the cache form strictly: a missing or wrong "on", or any element that is not one of the four raw
/// values, makes the whole value unreadable.
std::optional<FeatureSet> featureSetFromJson(std::string_view text);
/// Reads the service's answer {"features":{"watched":true,...}}: a feature is on only for the JSON true.
/// None when the body is not an object holding a "features" object.
std::optional<FeatureSet> featureSetFromAnswer(std::string_view body);

/// What changed from one set to the next.
struct FeatureChange {
    FeatureSet turnedOn;
    FeatureSet turnedOff;
};
FeatureChange featureChange(const FeatureSet& from, const FeatureSet& to);

}  // namespace vestagon
