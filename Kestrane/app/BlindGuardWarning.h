#pragma once
// The warning that the guard is on while the program cannot see unlocks (no system bus, no logind
// session): said once, at error level, the first time the guard is on while blind. The windows that come
// later show the same fact; until then the log is the only place it appears.
#include <functional>
#include <optional>
#include <string>

#include "platform/runtime/Published.h"

namespace vestagon {

/// Why unlocks cannot be seen, or none while they can.
using BlindReason = std::function<std::optional<std::string>()>;

/// Watches `armed` (the guard's on state) and logs "the guard is on but can't see unlocks: <why>" once.
/// Keep the subscription for as long as the warning should be given.
[[nodiscard]] platform::AnyCancellable warnWhenBlind(const platform::Publisher<bool>& armed, BlindReason why);

/// The live reason: logind's session could not be watched.
BlindReason liveBlindReason();

}  // namespace vestagon
