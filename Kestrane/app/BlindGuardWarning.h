#pragma once
// The warning that the guard is on while the program cannot see unlocks (no system bus, no logind
// session, a bus that went away): said once, at error level, the first time the guard is on while blind; and
// shown, through the store, in the tray menu and the windows for as long as it holds.
#include <functional>
#include <optional>
#include <string>

#include "platform/runtime/Published.h"

namespace platform {
class LoginSession;
}

namespace vestagon {

/// Why unlocks cannot be seen, or none while they can: its current value first, then each change.
using BlindReason = platform::Publisher<std::optional<std::string>>;

/// Watches `armed` (the guard's on state) and `why`, and logs "the guard is on but can't see unlocks: <why>"
/// once. Keep the subscription for as long as the warning should be given.
[[nodiscard]] platform::AnyCancellable warnWhenBlind(const platform::Publisher<bool>& armed, const BlindReason& why);

/// Hands `show` why unlocks cannot be seen each time `armed` or `why` changes: the reason while on and blind,
/// none otherwise (the tray and the windows say it where the owner looks).
[[nodiscard]] platform::AnyCancellable showWhenBlind(const platform::Publisher<bool>& armed, const BlindReason& why,
                                                     std::function<void(std::optional<std::string>)> show);

/// The live reason: logind's session could not be watched, or no longer can be. `session` lives for the
/// process.
BlindReason liveBlindReason(const platform::LoginSession& session);

}  // namespace vestagon
