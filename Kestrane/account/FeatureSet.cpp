// The text, cache and answer forms of the service's feature switches.
#include "Kestrane/account/FeatureSet.h"

#include "platform/foundation/Json.h"

namespace vestagon {

std::string featureSetText(const FeatureSet& set) {
    std::string out;
    for (DripFeature f : allDripFeatures) {
        if (!set.contains(f)) continue;
        if (!out.empty()) out += ",";
        out += text(f);
    }
    return out.empty() ? "none" : out;
}

std::string featureSetJson(const FeatureSet& set) {
    platform::Json on = platform::Json::array();
    for (DripFeature f : allDripFeatures)
        if (set.contains(f)) on.push_back(std::string(text(f)));
    platform::Json object = platform::Json::object();
    object["on"] = std::move(on);
    return platform::dump(object);
}

std::optional<FeatureSet> featureSetFromJson(std::string_view text) {
    auto json = platform::parseJson(text);
    if (!json) return std::nullopt;
    auto on = platform::readArray(*json, "on");
    if (!on) return std::nullopt;
    FeatureSet set;
    for (const auto& element : *on) {
        auto raw = platform::readString(element);
        if (!raw) return std::nullopt;
        auto feature = dripFeatureFrom(*raw);
        if (!feature) return std::nullopt;
        set.on.insert(*feature);
    }
    return set;
}

std::optional<FeatureSet> featureSetFromAnswer(std::string_view body) {
    auto json = platform::parseJson(body);
    if (!json || !json->is_object()) return std::nullopt;
    auto features = platform::readObject(*json, "features");
    if (!features) return std::nullopt;
    FeatureSet set;
    for (DripFeature f : allDripFeatures) {
        const platform::Json* member = platform::findMember(*features, text(f));
        if (member && member->is_boolean() && member->get<bool>()) set.on.insert(f);
    }
    return set;
}

FeatureChange featureChange(const FeatureSet& from, const FeatureSet& to) {
    FeatureChange change;
    for (DripFeature f : allDripFeatures) {
        if (to.contains(f) && !from.contains(f)) change.turnedOn.on.insert(f);
        if (from.contains(f) && !to.contains(f)) change.turnedOff.on.insert(f);
    }
    return change;
}

}  // namespace vestagon
