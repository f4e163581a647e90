#include "Kestrane/extras/Occurrence.h"

#include "platform/foundation/ISO8601.h"

namespace vestagon {

using platform::Json;

Json Occurrence::toJson() const {
    platform::JsonWriter out;
    out.add("windowID", Json(windowID.uuidString()))
        .add("start", Json(platform::iso8601(start)))
        .add("end", Json(platform::iso8601(end)))
        .add("key", key);
    return std::move(out).json();
}

std::optional<Occurrence> Occurrence::fromJson(const Json& value) {
    auto windowID = platform::readString(value, "windowID");
    auto start = platform::readString(value, "start");
    auto end = platform::readString(value, "end");
    auto key = platform::readString(value, "key");
    if (!windowID || !start || !end || !key) return std::nullopt;
    auto id = platform::UUID::parse(*windowID);
    auto from = platform::parseISO8601(*start);
    auto to = platform::parseISO8601(*end);
    if (!id || !from || !to) return std::nullopt;
    return Occurrence{*id, *from, *to, *key};
}

}  // namespace vestagon

std::size_t std::hash<vestagon::Occurrence>::operator()(const vestagon::Occurrence& o) const noexcept {
    std::size_t seed = 0;
    for (std::size_t hash : {std::hash<platform::UUID>{}(o.windowID), std::hash<platform::Date>{}(o.start),
                             std::hash<platform::Date>{}(o.end), std::hash<std::string>{}(o.key)})
        seed ^= hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
