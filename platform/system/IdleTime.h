#pragma once
// How long the desktop has had no input (keys, pointer, touch), in seconds.
//
//     std::optional<double> idle = co_await platform::idleTime().secondsSinceInput();   // none: no answer
//
// The live source (DesktopIdleTime.h) asks the desktop, never the login manager's idle hint: that flips at
// the desktop's own idle delay, so "idle for N minutes" could not be measured with it. A read never blocks
// the main actor and is limited in time; no answer is none, never 0 (0 would read as input just now).
#include <optional>

#include "platform/foundation/Installable.h"
#include "platform/runtime/Task.h"

namespace platform {

class IdleTime {
public:
    virtual ~IdleTime() = default;
    virtual Async<std::optional<double>> secondsSinceInput() = 0;
};

/// The installed source (tests), else the live one. Main actor only.
IdleTime& idleTime();

template <>
IdleTime& Installable<IdleTime>::live();
/// Installs a source for the life of the object (tests).
using ScopedIdleTime = Installable<IdleTime>::Scoped;

}  // namespace platform
