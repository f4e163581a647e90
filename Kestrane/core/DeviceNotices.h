#pragma once
// The notices this computer sends the owner's other devices (turned on or off, an unlock reported, camera
// access switched off), and the handle of the last one, which a quit and an update wait for.
//
// The store owns one from its construction. It holds the push collaborator, and nothing of the unlocks: the
// roads that send a notice fill it in. Main actor.
#include <memory>

#include "Kestrane/account/CrossDeviceNotifying.h"
#include "platform/runtime/Task.h"

namespace testsupport {
struct KestraneStoreProbe;
}

namespace vestagon {

class DeviceNotices {
public:
    /// Over `push`; none: no notice leaves, and the last handle is empty.
    explicit DeviceNotices(std::shared_ptr<CrossDeviceNotifying> push);

    void send(const CrossDeviceNotice& notice);
    /// The task that carries the notice sent last; empty before the first or without push.
    const platform::Task<void>& last() const { return last_; }

private:
    friend struct ::testsupport::KestraneStoreProbe;  // the tests watch the last hand-off

    const std::shared_ptr<CrossDeviceNotifying> push_;
    platform::Task<void> last_;
};

}  // namespace vestagon
