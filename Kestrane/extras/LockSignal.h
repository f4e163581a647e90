#pragma once
// The lock-type signals: what takes the computer out of its owner's hands (a lock, a switch to another
// user, the displays or the computer going to sleep, a power-off) and the wake after it. The unlock
// monitor reports them to the store; the lock-signal stream hands them to screens and services.
#include <array>
#include <optional>
#include <string_view>

namespace vestagon {

enum class LockSignal { locked, switchedUser, displaySleep, sleep, shutDown, wake };

inline constexpr std::array<LockSignal, 6> allLockSignals = {LockSignal::locked,       LockSignal::switchedUser,
                                                             LockSignal::displaySleep, LockSignal::sleep,
                                                             LockSignal::shutDown,     LockSignal::wake};

/// "locked", "switched-user", "display-sleep", "sleep", "shut-down", "wake".
std::string_view text(LockSignal signal);
/// The signal of a text value; none for any other text.
std::optional<LockSignal> lockSignalFrom(std::string_view text);

}  // namespace vestagon
