#pragma once
// The check-in watch as the store drives it: the guard on and off, each unlock and its first photo, and
// what the service should do with its own pending alert for an unlock.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UUID.h"
#include "platform/runtime/Task.h"

namespace vestagon {

/// One unlock or trigger as handed to the check-in watch.
struct WatchedUnlock {
    platform::UUID eventID;
    platform::Date at;
    std::string kind;  // "unlock", "wrong-pin", "watched-app", ...
    std::int64_t wrongPINs = 0;
    std::optional<std::string> place;
    std::optional<std::string> targetName;

    bool operator==(const WatchedUnlock&) const = default;
};

class AlertWatching {
public:
    virtual ~AlertWatching() = default;

    /// The guard turned on (true) or off (false).
    virtual void setOn(bool on) = 0;
    /// A new unlock or trigger: watched, and its "pending" check-in queued.
    virtual void watchUnlock(const WatchedUnlock& unlock) = 0;
    /// The unlock's first photo; `sinceUptimeNs` (the unlock's uptime reading) only times the log line.
    virtual void sendPhoto(const platform::UUID& eventID, const platform::Data& jpeg,
                           std::optional<std::uint64_t> sinceUptimeNs) = 0;
    /// The service should hold its own alert for the unlock longer.
    virtual void extend(const platform::UUID& eventID) = 0;
    /// The owner confirmed the unlock.
    virtual void cancel(const platform::UUID& eventID) = 0;
    /// The service may drop its pending alert for the unlock without sending it.
    virtual void release(const platform::UUID& eventID) = 0;
    /// Sends the waiting check-ins at once and waits at most `seconds` for them to leave.
    virtual platform::Async<void> hurry(double seconds) = 0;
    /// An update install is about to quit the program.
    virtual void updating() = 0;
    /// The update install did not go ahead.
    virtual void updateOver() = 0;
};

}  // namespace vestagon
