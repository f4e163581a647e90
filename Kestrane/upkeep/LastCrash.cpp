#include "Kestrane/upkeep/LastCrash.h"

#include <cmath>

#include "platform/foundation/Data.h"
#include "platform/foundation/Json.h"

namespace vestagon {

void LastCrash::save(platform::Defaults& defaults) const {
    auto stored = load(defaults);
    if (stored && !(stored->date < date)) return;
    if (!std::isfinite(date.secondsSince2001)) return;
    platform::Json json = platform::Json::object();
    json["date"] = date.secondsSince2001;
    json["summary"] = summary;
    std::string text = json.dump(-1, ' ', false, platform::Json::error_handler_t::replace);
    (void)defaults.setData(key, platform::Data(text.begin(), text.end()));
}

std::optional<LastCrash> LastCrash::load(const platform::Defaults& defaults) {
    auto data = defaults.dataForKey(key);
    if (!data) return std::nullopt;
    auto parsed = platform::parseJson(platform::stringFrom(*data));
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const platform::Json& json = *parsed;
    auto date = json.find("date");
    auto summary = json.find("summary");
    if (date == json.end() || !date->is_number() || summary == json.end() || !summary->is_string()) return std::nullopt;
    return LastCrash{platform::Date::fromSince2001(date->get<double>()), summary->get<std::string>()};
}

std::optional<LastCrash> LastCrash::recent(platform::Date now, platform::Defaults& defaults) {
    auto stored = load(defaults);
    if (!stored) return std::nullopt;
    if (now.secondsSince2001 - stored->date.secondsSince2001 <= recentFor) return stored;
    (void)defaults.removeObjectForKey(key);
    return std::nullopt;
}

}  // namespace vestagon
