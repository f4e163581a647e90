#pragma once
// The wait between an unlock held for the owner's proof and its report.
//
// The store owns one; a new wait replaces the one before it. A wait's length runs on the uptime clock from
// the start of the hold (hold()), not from the start of the wait: the wait started again when the PIN entry
// shows keeps the time already passed, and setting the calendar clock moves nothing. When it runs out it calls
// the callback it was started with; that callback looks the unlock up again, since it may have ended meanwhile.
// Main actor. It holds no collaborator and no record of the unlock, only its id.
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/foundation/UUID.h"
#include "platform/runtime/Task.h"

namespace testsupport {
struct KestraneStoreProbe;
}

namespace vestagon {

class AlertWait {
public:
    /// The unlock in hand is held for the owner's proof from now on.
    void hold();
    /// Waits until `seconds` after the hold began (after now, when none began), then calls `ranOut(id)`;
    /// the wait before ends first. `ranOut` must not reach an object that may be gone (capture it weakly).
    void start(const platform::UUID& id, std::uint64_t seconds, std::function<void(const platform::UUID&)> ranOut);
    /// Ends the wait, if one runs: its callback is not called.
    void cancel();

private:
    friend struct ::testsupport::KestraneStoreProbe;  // the tests look at the wait's task

    std::optional<double> holdStart_;
    platform::Task<void> task_;
};

}  // namespace vestagon
