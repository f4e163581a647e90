#pragma once
// The lock-type signals and the source of lock and unlock signals, as the store holds it.
#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/foundation/Date.h"

namespace vestagon {

enum class LockSignal { locked, switchedUser, displaySleep, sleep, shutDown, wake };

inline constexpr std::array<LockSignal, 6> allLockSignals = {LockSignal::locked,       LockSignal::switchedUser,
                                                             LockSignal::displaySleep, LockSignal::sleep,
                                                             LockSignal::shutDown,     LockSignal::wake};

/// "locked", "switched-user", "display-sleep", "sleep", "shut-down", "wake".
std::string_view text(LockSignal signal);
/// The signal of a text value; none for any other text.
std::optional<LockSignal> lockSignalFrom(std::string_view text);

class UnlockMonitoring {
public:
    virtual ~UnlockMonitoring() = default;

    /// One call per unlock of the computer; set before start().
    std::function<void()> onUnlock;
    /// One call per lock-type signal, with the time it came; set before start().
    std::function<void(LockSignal, platform::Date)> onLock;

    /// True when the screen is locked now. Main actor.
    virtual bool lockState() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

}  // namespace vestagon
