#include "Kestrane/core/CameraOffAlert.h"

#include "Kestrane/core/RecordJson.h"

namespace vestagon {

using platform::Json;
using namespace records;

Json CameraOffAlert::toJson() const {
    platform::JsonWriter out;
    out.add("id", uuidJson(id)).add("at", dateJson(at)).add("alert", text(alert));
    return std::move(out).json();
}

std::optional<CameraOffAlert> CameraOffAlert::fromJson(const Json& value) {
    auto id = readUUID(value, "id");
    auto at = readDate(value, "at");
    auto alert = platform::readString(value, "alert");
    if (!id || !at || !alert) return std::nullopt;
    auto state = alertStateFrom(*alert);
    if (!state) return std::nullopt;
    return CameraOffAlert{*id, *at, *state};
}

}  // namespace vestagon
