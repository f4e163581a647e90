#pragma once
// The tests' narrow view into the check-in watch: its outbox, the unlocks it watches, its stored reset, its
// sleep holds, heartbeat and records of copies, and the steps a test drives without the notice or the wait
// that leads to them.
// The program reaches none of it; the watch stays the owner of all of it.
#include <cstddef>
#include <map>
#include <optional>

#include "Kestrane/alerts/AlertWatch.h"

namespace testsupport {

struct AlertWatchProbe {
    vestagon::AlertWatch& watch;

    const vestagon::AlertWatchOutbox& outbox() const { return watch.outbox_; }
    const std::map<platform::UUID, vestagon::WatchedRecord>& watched() const { return watch.watched_; }
    std::optional<vestagon::AlertWatchReset> storedReset() const { return watch.storedReset(); }
    bool heartbeatRunning() const { return static_cast<bool>(watch.heartbeatTask_); }
    std::size_t openSleepHolds() const { return watch.sleepHolds_.size(); }
    bool mayCheckIn() const { return watch.mayCheckIn(); }
    /// The attempts whose copies the watch still keeps a record of.
    std::size_t sendRecords() const { return watch.sends_.size(); }

    /// One pass over the outbox, as its wake-up or an activation runs it.
    void outboxPass() { watch.outboxPass(); }
    /// Declares the computer awake, as a wake does, without the outbox pass that follows it.
    void declareAwake() { watch.declareAwake(); }
};

}  // namespace testsupport
