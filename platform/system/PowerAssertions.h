#pragma once
// Keeping the computer from going to sleep by itself while the program wants it awake.
//
//     auto id = platform::powerAssertions().preventIdleSleep("Vestagon is on");   // none: refused
//     platform::powerAssertions().release(*id);
//
// The live holder (LogindIdleInhibitor.h) takes an idle-blocking inhibitor lock from logind. A hold that
// cannot be taken answers none; the caller may try again later.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Installable.h"

namespace platform {

using PowerAssertionID = std::uint32_t;

class PowerAssertions {
public:
    virtual ~PowerAssertions() = default;
    /// Takes a hold named `name`; none when it could not be taken.
    virtual std::optional<PowerAssertionID> preventIdleSleep(const std::string& name) = 0;
    /// Gives a hold back; an unknown id is ignored.
    virtual void release(PowerAssertionID id) = 0;
};

/// The installed holder (tests), else the live one. Main actor only.
PowerAssertions& powerAssertions();

template <>
PowerAssertions& Installable<PowerAssertions>::live();
/// Installs a holder for the life of the object (tests).
using ScopedPowerAssertions = Installable<PowerAssertions>::Scoped;

}  // namespace platform
