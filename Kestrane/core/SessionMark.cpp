#include "Kestrane/core/SessionMark.h"

#include <limits>

namespace vestagon {

using platform::Json;

Json SessionMark::toJson() const {
    platform::JsonWriter out;
    out.add("boot", boot).add("session", session);
    return std::move(out).json();
}

std::optional<SessionMark> SessionMark::fromJson(const Json& value) {
    auto boot = platform::readDouble(value, "boot");
    auto session = platform::readInt(value, "session");
    if (!boot || !session) return std::nullopt;
    if (*session < std::numeric_limits<std::int32_t>::min() || *session > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return SessionMark{*boot, static_cast<std::int32_t>(*session)};
}

}  // namespace vestagon
