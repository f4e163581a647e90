#include "Kestrane/core/UpdateInstall.h"

#include <cmath>

#include "Kestrane/core/RecordJson.h"

namespace vestagon {

using platform::Json;
using namespace records;

Json UpdateInstall::toJson() const {
    platform::JsonWriter out;
    out.add("at", dateJson(at)).add("signal", signal).add("screenLocked", Json(screenLocked));
    if (boot && std::isfinite(*boot)) out.add("boot", *boot);
    return std::move(out).json();
}

std::optional<UpdateInstall> UpdateInstall::fromJson(const Json& value) {
    auto at = readDate(value, "at");
    auto signal = platform::readString(value, "signal");
    auto screenLocked = platform::readBool(value, "screenLocked");
    auto boot = platform::readDouble(value, "boot");
    if (!at || !signal || !screenLocked || boot.wrongType()) return std::nullopt;
    return UpdateInstall{*at, *signal, *screenLocked, boot.value};
}

}  // namespace vestagon
