#pragma once
// The watch monitor as the store holds it: openings of watched files, folders, applications and tripwires.
#include <functional>

#include "Kestrane/extras/WatchTarget.h"
#include "platform/foundation/Date.h"

namespace vestagon {

/// One observed opening of a watch target.
struct WatchHit {
    WatchTarget target;
    platform::Date at;  // when the monitor accepted the opening

    bool operator==(const WatchHit&) const = default;
};

class WatchMonitoring {
public:
    virtual ~WatchMonitoring() = default;

    /// Receives each accepted opening, on the main actor.
    std::function<void(const WatchHit&)> onTrigger;

    virtual void start() = 0;
    virtual void stop() = 0;
};

}  // namespace vestagon
