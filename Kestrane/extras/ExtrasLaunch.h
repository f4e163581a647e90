#pragma once
// The launch steps of the extras that need the store: the alarm engine and the idle check-in. The app
// delegate's launch work runs them in its order (the alarm engine, the turn-on schedule, the unlock log's
// prune, then the idle check-in), each once, on the main actor, after the store exists.
#include <memory>

namespace vestagon {

class KestraneStore;

/// Starts the shared alarm engine over the store and the shared alarm settings.
void startAlarmEngine(const std::shared_ptr<KestraneStore>& store);

/// Gives the shared idle check-in the store and starts its poll when a time is chosen.
void startIdleCheckIn(const std::shared_ptr<KestraneStore>& store);

}  // namespace vestagon
