#pragma once
// The launch steps of the extras that need the store: the alarm engine and the idle check-in. The extras
// never name the store; these hand them a GuardLink over it and send the store's hooks to them. The app
// delegate's launch work runs them in its order (the alarm engine, the turn-on schedule, the unlock log's
// prune, then the idle check-in), each once, on the main actor, after the store exists.
#include <memory>

#include "Kestrane/extras/GuardLink.h"

namespace vestagon {

class AlarmEngine;
class AlarmSettings;
class IdleCheckIn;
class KestraneStore;

/// The store as the extras see it; the link holds the store weakly.
GuardLink guardLinkOf(const std::shared_ptr<KestraneStore>& store);

/// Starts `engine` over the store and `settings`: the store's owner proofs stop it and its unconfirmed
/// unlocks may sound it.
void startAlarmEngine(const std::shared_ptr<AlarmEngine>& engine, const std::shared_ptr<KestraneStore>& store,
                      const std::shared_ptr<AlarmSettings>& settings);

/// Gives `checkIn` the store and starts its poll when a time is chosen.
void startIdleCheckIn(IdleCheckIn& checkIn, const std::shared_ptr<KestraneStore>& store);

}  // namespace vestagon
