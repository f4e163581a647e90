#pragma once
// One event of the login session as logind reports it: a plain value, so that a reader (the unlock monitor,
// the program's shut-down watch) can take the typed events without the bus code behind them.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"

namespace platform {

struct SessionEvent {
    enum class Kind {
        locked,          // the session's Lock signal, or LockedHint turned on
        unlocked,        // the session's Unlock signal, or LockedHint turned off
        becameActive,    // the session became the active one on its seat again
        resignedActive,  // another session took the seat (user switching)
        willSleep,       // PrepareForSleep(true)
        didWake,         // PrepareForSleep(false)
        willPowerOff,    // PrepareForShutdown(true)
    };
    Kind kind;
    /// The unique bus name that sent the signal ("" for a property change).
    std::string sender;
    /// When the signal reached the program: an unlock's time, however long the main thread took to get to it.
    std::optional<Date> at = std::nullopt;

    bool operator==(const SessionEvent&) const = default;
};

std::string_view text(SessionEvent::Kind kind);

}  // namespace platform
