#pragma once
// Tells one login session from another: the boot time and the session's audit identifier.
#include <cstdint>
#include <optional>

#include "platform/foundation/Json.h"

namespace vestagon {

struct SessionMark {
    double boot = 0;           // seconds since 1970
    std::int32_t session = 0;  // the login session's audit identifier

    /// {"boot", "session"}.
    platform::Json toJson() const;
    /// Both keys are required: "boot" a number, "session" a whole number that fits 32 bits.
    static std::optional<SessionMark> fromJson(const platform::Json& value);

    bool operator==(const SessionMark&) const = default;
};

}  // namespace vestagon
