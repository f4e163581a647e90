#pragma once
// An update held for, or installed at, a screen lock; kept in state.json so that the relaunch that the
// install causes knows about it.
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"

namespace vestagon {

struct UpdateInstall {
    platform::Date at;
    /// The lock-type signal's word after which the install started, or "none".
    std::string signal;
    bool screenLocked = false;
    /// The boot time in seconds since 1970, when the clock had one.
    std::optional<double> boot;

    /// {"at", "signal", "screenLocked"[, "boot"]}; "boot" only when set (and a finite number).
    platform::Json toJson() const;
    /// "at", "signal" and "screenLocked" are required; "boot" is read when present.
    static std::optional<UpdateInstall> fromJson(const platform::Json& value);

    bool operator==(const UpdateInstall&) const = default;
};

}  // namespace vestagon
