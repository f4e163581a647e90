#pragma once
// The check-in watch's queue and every rule that changes it, as pure functions on the value: what a new op
// replaces or is refused by, which ops are due, what an answer does, the retry wait, and the housekeeping
// after sleep and relaunch. Nothing here touches a file, the network, the defaults or the log; the watch
// does that around these calls.
//
// The rules keep at most one waiting plain beat, one waiting extend per unlock, one "pending" and one
// "pending-photo" per unlock while queued, and nothing after an unlock's cancel or release. Per unlock only
// the first op is sent; a first photo right behind its "pending" may go once that "pending" was sent.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Kestrane/alerts/AlertWatchOp.h"

namespace vestagon {

/// The outcome class of an HTTP status: 2xx done; 400, 401, 402, 403, 404, 405, 409, 410, 413, 422
/// rejected; everything else (0 for no answer included) retry later.
AlertWatchResult statusOutcome(int status);
/// The wait before the next send after a failure of the given send: 2, 4, 8, 16, 32 s, then 60 s; safe for
/// any count.
double retryDelay(std::int64_t attempts);

struct AlertWatchOutbox {
    std::vector<AlertWatchOp> ops;

    struct Added {
        bool added = false;
        std::vector<platform::UUID> cancelled;  // on their way: their uploads must stop
        std::vector<AlertWatchOp> removed;      // left without an answer: their files go
    };
    struct Answered {
        AlertWatchOp op;
        AlertWatchResult result;
    };

    Added add(AlertWatchOp op);
    /// The ops to send now, in outbox order.
    std::vector<AlertWatchOp> due(platform::Date now) const;
    /// Counts a send: the op's new attempt number, 0 when no op has this id.
    std::int64_t markSent(const platform::UUID& id, platform::Date at);
    /// Makes the newest plain beat due by `by` (a longer wait is cut to it; `by` now: due at once); false when
    /// none waits (or it is abandoned or on its way).
    bool bringBeatForward(platform::Date by);
    /// Every waiting op that is not abandoned (of the plain beats only the newest), ignoring waits and order.
    std::vector<AlertWatchOp> hurryList() const;
    std::vector<AlertWatchOp> cancelsAndReleasesWaiting() const;

    /// Applies an answer to the op's current attempt; none when it belongs to no op on its way with it.
    std::optional<Answered> applyAnswer(const platform::UUID& id, std::int64_t attempt, int status, platform::Date now,
                                        bool atOnce);
    /// Waiting ops created more than 900 s before `now`.
    std::vector<AlertWatchOp> dropStaleOps(platform::Date now);
    /// Marks abandoned ops on their way whose uploads are to be ended now (3 s after their send, or at once
    /// with `force`); their unlock's cancel or release is then sent a second time.
    std::vector<platform::UUID> abandonedToCancel(platform::Date now, bool force);
    /// Ops on their way whose send key is not kept become due at once; abandoned ones are removed and returned.
    std::vector<AlertWatchOp> resetAfterRelaunch(const std::set<std::string>& keeping);
    /// When the queue must be looked at next.
    std::optional<platform::Date> nextWakeDate(platform::Date now) const;
    std::vector<AlertWatchOp> dropWaitingOps(const platform::UUID& eventID);

    const AlertWatchOp* find(const platform::UUID& id) const;
    /// The newest plain beat that is not abandoned.
    const AlertWatchOp* latestBeat() const;

    platform::Json toJson() const;
    /// None when "ops" is missing or any op does not decode.
    static std::optional<AlertWatchOutbox> fromJson(const platform::Json& value);

    bool operator==(const AlertWatchOutbox&) const = default;
};

}  // namespace vestagon
