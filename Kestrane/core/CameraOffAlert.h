#pragma once
// A pending alert that camera access was switched off while the guard was on.
#include <optional>

#include "Kestrane/core/UnlockEvent.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UUID.h"

namespace vestagon {

struct CameraOffAlert {
    platform::UUID id;  // fixed when made
    platform::Date at;  // when camera access was found switched off; fixed when made
    UnlockEvent::AlertState alert = UnlockEvent::AlertState::none;

    /// {"id", "at", "alert"}, all always written.
    platform::Json toJson() const;
    /// All three keys are required; none when any is missing or unreadable.
    static std::optional<CameraOffAlert> fromJson(const platform::Json& value);

    bool operator==(const CameraOffAlert&) const = default;
};

}  // namespace vestagon
