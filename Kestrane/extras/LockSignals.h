#pragma once
// One shared stream of the lock-type signals: screen locked, user switched away, displays asleep, sleep,
// power-off. Never `wake`. Screens and services that must react when the computer is locked or left
// subscribe to it instead of observing the centres themselves.
//
// No state: no last value, no replay, no de-duplication. Each subscription observes the centres itself and
// gets only what is posted after it subscribed, one value per notice, on the main actor one turn later.
#include "Kestrane/extras/LockSignal.h"
#include "platform/runtime/NoticeCenter.h"
#include "platform/runtime/Published.h"

namespace vestagon {

/// The stream over a workspace centre and a distributed centre, which must outlive its subscriptions.
platform::Publisher<LockSignal> makeLockSignals(platform::NoticeCenter& workspace, platform::NoticeCenter& distributed);

/// The stream over the session's centres (platform/system/SessionNotices.h).
const platform::Publisher<LockSignal>& lockSignals();

}  // namespace vestagon
