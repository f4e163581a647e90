#pragma once
// The guard as the extras see it, handed to them by the program's wiring so that no extra names the store:
// whether the guard is on (now, and as a publisher of each change), whether the screen is locked and an
// unlock is under way, and the way to record an unlock that an extra triggered. The link counts as gone once
// the guard's owner is: its closures hold that owner weakly.
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/Published.h"

namespace vestagon {

struct GuardLink {
    /// The guard's owner, held weakly; none, or gone, means no guard.
    std::weak_ptr<const void> owner;
    std::function<bool()> armed = [] { return false; };
    /// Sends whether the guard is on: the current value first, then each change.
    platform::Publisher<bool> armedChanges{
        [](const platform::Publisher<bool>::Sink&) { return platform::AnyCancellable(); }};
    std::function<bool()> screenLocked = [] { return false; };
    std::function<bool()> unlockUnderWay = [] { return false; };
    /// Records an unlock of `kind` ("lid-closed", "idle-return", …); false when the guard did not take it.
    std::function<bool(const std::string& kind)> recordTrigger = [](const std::string&) { return false; };

    bool present() const { return !owner.expired(); }
};

}  // namespace vestagon
