#pragma once
// The launch steps of the extras, in the order the app delegate's launch work runs them: the alarm engine,
// then the turn-on schedule with its arm handler (then the unlock log's prune, which is not here), then the
// idle check-in. Each runs once, on the main actor, after the store exists.
#include <memory>

namespace vestagon {

class KestraneStore;

/// Starts the shared alarm engine over the shared alarm settings, then the shared turn-on schedule, whose
/// starts turn the guard on with the arm source `schedule`. Both hold the store weakly.
void startAlarmAndSchedule(const std::shared_ptr<KestraneStore>& store);

/// Gives the shared idle check-in the store and starts its poll when a time is chosen.
void startIdleCheckIn(const std::shared_ptr<KestraneStore>& store);

}  // namespace vestagon
