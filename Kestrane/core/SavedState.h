#pragma once
// The guard's saved state, the whole of state.json: whether and since when the guard is on, what turned
// it on, the clock readings of that moment, a held update install, a pending camera-off alert and the
// kept unlocks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrane/core/ArmSource.h"
#include "Kestrane/core/CameraOffAlert.h"
#include "Kestrane/core/UnlockEvent.h"
#include "Kestrane/core/UpdateInstall.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"

namespace vestagon {

/// What one read of state.json dropped.
class SavedStateReading {
public:
    /// Entries of "events" that were dropped.
    int skippedEvents = 0;
    /// Top-level keys whose values were unreadable, in the order met.
    std::vector<std::string> unreadableFields;
};

struct SavedState {
    std::optional<platform::Date> armedAt;  // its presence is what makes the saved guard "on"
    std::vector<UnlockEvent> events;
    std::optional<CameraOffAlert> cameraOff;
    std::optional<ArmSource> armedBy;
    std::optional<std::uint64_t> armedAtMonotonicNs;
    std::optional<double> armedAtBoot;  // seconds since 1970
    std::optional<UpdateInstall> updateInstall;

    /// The keys in field order: "events" always, the others only when present.
    platform::Json toJson() const;
    /// None only when `value` is not an object. Every other damage drops what is damaged (an unlock
    /// record, or a top-level field) and is recorded in `reading`, when given.
    static std::optional<SavedState> fromJson(const platform::Json& value, SavedStateReading* reading = nullptr);

    /// state.json's bytes: compact, keys in field order.
    std::string encoded() const;
    /// Reads state.json's bytes; none when they are not JSON or not an object.
    static std::optional<SavedState> decode(std::string_view bytes, SavedStateReading* reading = nullptr);

    bool operator==(const SavedState&) const = default;
};

}  // namespace vestagon
