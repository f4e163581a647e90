#pragma once
// An update the update framework hands over while the guard is on: held until the owner leaves the computer
// locked, installed 5.0 s after a lock or a display sleep that nobody came back from, and given up when the
// program still runs 60.0 s (of uptime) after the install began. The install is written to state.json, so that
// the program it relaunches can take the unlock that the restart may have hidden (the relaunch check).
//
// The store owns one from its construction and outlives it. It holds the installer, the install under way, its
// tasks, whether the computer sleeps, and the unlock the relaunch check took; the guard's on/off and the
// published "waits for a lock" stay on the store, which hands it references to both, and hooks into the unlock
// roads. Its tasks end with it: the destructor cancels them and each looks at its cancellation after every
// wait. Main actor.
#include <functional>
#include <memory>
#include <optional>

#include "Kestrane/alerts/AlertWatching.h"
#include "Kestrane/core/UnlockMonitoring.h"
#include "Kestrane/core/UpdateInstall.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UUID.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"

namespace testsupport {
struct KestraneStoreProbe;
}

namespace vestagon {

class UpdateAtLock {
public:
    /// The collaborators the install reaches.
    struct Parts {
        std::shared_ptr<UnlockMonitoring> monitor;  // none: the screen never counts as locked
        std::shared_ptr<AlertWatching> alertWatch;  // optional: told of the install and of its lapse
        /// The boot time in seconds since 1970; none (or none read): the relaunch check never runs.
        std::function<std::optional<double>()> bootTime;
        std::function<platform::Date()> now;
        std::function<bool()> displayAsleep;
    };
    /// What it asks of the store's other roads.
    struct Hooks {
        /// Writes state.json as the guard stands now, the install under way included.
        std::function<void()> save;
        /// An unlock is in hand, captured or waiting for its report.
        std::function<bool()> unlockUnderWay;
        /// When the last unlock was seen; none before the first.
        std::function<std::optional<platform::Date>()> lastUnlockSeen;
        /// Takes an unlock as if the monitor had seen one; the unlock in hand after it.
        std::function<std::optional<platform::UUID>()> takeUnlock;
    };

    /// Over the store's `armed` and `waitsForLock`, which must outlive it.
    UpdateAtLock(const platform::Published<bool>& armed, platform::Published<bool>& waitsForLock, Parts parts,
                 Hooks hooks);
    ~UpdateAtLock();
    UpdateAtLock(const UpdateAtLock&) = delete;
    UpdateAtLock& operator=(const UpdateAtLock&) = delete;

    // ---- The update framework ------------------------------------------------------------------------
    /// Holds `installer`; true when it waits for a lock, false when the guard is off and it ran at once.
    bool ready(std::function<void()> installer);
    /// The framework took its update back: nothing is held, and a settle under way ends.
    void withdrawn();
    /// The install did not go ahead (the framework said so, or the lapse ran out): the record is dropped.
    void notInstalled();
    /// The install started while the guard was on and has not lapsed (kept in state.json).
    const std::optional<UpdateInstall>& installing() const { return install_; }

    // ---- The guard and the session -------------------------------------------------------------------
    /// A lock-type signal, a sleep or a wake; a lock or display sleep with nobody back may start the settle.
    void lockSignal(LockSignal signal);
    void turnedOn();
    /// The guard went off: a held update installs once `noticeLeaving` (the "turned-off" notice) has left.
    void turnedOff(platform::Task<void> noticeLeaving);

    // ---- After the relaunch --------------------------------------------------------------------------
    /// The launch found `record` in state.json: it is dropped from the file, and the relaunch check runs
    /// 1.0 s later.
    void resume(const UpdateInstall& record);
    /// The unlock the relaunch check took; none when it took none.
    const std::optional<platform::UUID>& relaunchUnlock() const { return relaunchUnlockID_; }

private:
    friend struct ::testsupport::KestraneStoreProbe;  // the tests stage an install record and a relaunch unlock

    void install(std::optional<LockSignal> after);
    void startSettle(LockSignal signal);
    void endSettle();
    void startLapseTimer();
    void runRelaunchCheck(const UpdateInstall& record);
    bool screenLocked() const;
    std::optional<double> bootTime() const;

    const platform::Published<bool>& armed_;
    platform::Published<bool>& waitsForLock_;
    const Parts parts_;
    const Hooks hooks_;

    std::function<void()> installer_;
    std::optional<UpdateInstall> install_;
    /// The computer sleeps: a lock then installs nothing.
    bool asleep_ = false;
    platform::Task<void> settleTask_;
    platform::Task<void> lapseTask_;
    platform::Task<void> offInstall_;
    platform::Task<void> relaunchCheck_;
    std::optional<platform::UUID> relaunchUnlockID_;
};

}  // namespace vestagon
