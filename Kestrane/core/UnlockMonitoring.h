#pragma once
// The source of lock and unlock signals, as the store holds it.
#include <functional>

#include "Kestrane/extras/LockSignal.h"
#include "platform/foundation/Date.h"

namespace vestagon {

class UnlockMonitoring {
public:
    virtual ~UnlockMonitoring() = default;

    /// One call per unlock of the computer, with the time its signal came; set before start().
    std::function<void(platform::Date)> onUnlock;
    /// One call per lock-type signal, with the time it came; set before start().
    std::function<void(LockSignal, platform::Date)> onLock;

    /// True when the screen is locked now. Main actor.
    virtual bool lockState() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    /// Started and not stopped since: each unlock reaches onUnlock.
    virtual bool isStarted() const = 0;
};

}  // namespace vestagon
