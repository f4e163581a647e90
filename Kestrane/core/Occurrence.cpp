#include "Kestrane/core/Occurrence.h"

#include "Kestrane/core/RecordJson.h"

namespace vestagon {

using platform::Json;
using namespace records;

Json Occurrence::toJson() const {
    platform::JsonWriter out;
    out.add("windowID", uuidJson(windowID)).add("start", dateJson(start)).add("end", dateJson(end)).add("key", key);
    return std::move(out).json();
}

std::optional<Occurrence> Occurrence::fromJson(const Json& value) {
    auto windowID = readUUID(value, "windowID");
    auto start = readDate(value, "start");
    auto end = readDate(value, "end");
    auto key = platform::readString(value, "key");
    if (!windowID || !start || !end || !key) return std::nullopt;
    return Occurrence{*windowID, *start, *end, *key};
}

}  // namespace vestagon

std::size_t std::hash<vestagon::Occurrence>::operator()(const vestagon::Occurrence& o) const noexcept {
    std::size_t seed = 0;
    vestagon::records::mixHash(seed, std::hash<platform::UUID>{}(o.windowID));
    vestagon::records::mixHash(seed, std::hash<platform::Date>{}(o.start));
    vestagon::records::mixHash(seed, std::hash<platform::Date>{}(o.end));
    vestagon::records::mixHash(seed, std::hash<std::string>{}(o.key));
    return seed;
}
