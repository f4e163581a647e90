#pragma once
// The store's launch: the saved state read back, the collaborators' callbacks pointed at the store, what a stop
// in mid-unlock left open settled and reported, the queued hand-offs sent again, the monitors started and an
// install that relaunched the program resumed; then, at every activation and wake (ReturnWatch), the hand-offs
// retried and the camera checked again.
//
// The store owns one from its construction and outlives it. It holds the collaborators the launch reaches and
// the watch for the owner's return; the unlocks, the guard's state and the notice of a bad load stay on the
// store, which it changes through the store reference it is given and three hooks for the store's private
// record. It reaches the other roads through the store's public methods, and the install at lock through the
// UpdateAtLock it is given. Its callbacks and tasks capture the store weakly. Main actor.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/alerts/AlertSending.h"
#include "Kestrane/core/PhotoVault.h"
#include "Kestrane/core/ReturnWatch.h"
#include "Kestrane/core/SavedState.h"
#include "Kestrane/core/UnlockMonitoring.h"
#include "Kestrane/extras/UnlockLogging.h"
#include "Kestrane/extras/WatchMonitoring.h"
#include "Kestrane/vault/VaultUploading.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UUID.h"
#include "platform/runtime/NoticeCenter.h"
#include "platform/runtime/Published.h"

namespace testsupport {
struct KestraneStoreProbe;
}

namespace vestagon {

class KestraneStore;
class UpdateAtLock;

class StoreLaunch {
public:
    /// The collaborators the launch reaches; the optional ones off switch their step off.
    struct Parts {
        std::shared_ptr<PhotoVault> vault;
        std::shared_ptr<UnlockMonitoring> monitor;  // optional
        std::shared_ptr<AlertSending> alerts;       // optional
        std::shared_ptr<VaultUploading> uploads;    // optional
        std::shared_ptr<WatchMonitoring> watch;     // optional
        std::shared_ptr<UnlockLogging> unlockLog;   // optional
        std::function<platform::Date()> now;
        /// Starts the check-in watch with the restored on/off state (optional).
        std::function<void(bool on)> startCheckIns;
        platform::NoticeCenter* appNotices = nullptr;
        platform::NoticeCenter* workspaceNotices = nullptr;
    };
    /// What it reads and writes of the store's private record.
    struct Hooks {
        /// Puts the saved unlocks, the guard's on/off with its arming record and the camera-off alert back.
        std::function<void(SavedState)> restore;
        /// The unlock monitor runs while the guard is off, too.
        std::function<bool()> monitorRunsWhileOff;
        /// Reports the unlocks of these ids, as the store's reportUnconfirmed() does each, their unlock-log
        /// lines in one save.
        std::function<void(const std::vector<platform::UUID>&)> reportAll;
    };

    /// The store's published values the launch changes; they outlive it.
    struct Values {
        platform::Published<std::vector<UnlockEvent>>& events;
        platform::Published<std::optional<std::string>>& stateNotice;
    };

    /// `store` and `update` must outlive the launch.
    StoreLaunch(KestraneStore& store, UpdateAtLock& update, Values values, Parts parts, Hooks hooks);
    StoreLaunch(const StoreLaunch&) = delete;
    StoreLaunch& operator=(const StoreLaunch&) = delete;

    /// The launch steps, once; the store must be held by a shared_ptr by then.
    void run();

private:
    friend struct ::testsupport::KestraneStoreProbe;  // the tests end the return watch of a store they made

    void installCallbacks();
    void settlePendingPhotos();
    void requeueAlerts();
    void requeueVaultUploads();
    void reportLeftoverUnlocks();
    void recordUnreported(const std::vector<std::size_t>& positions);
    void appBecameActive();
    void retryHandOffs();

    KestraneStore& store_;
    UpdateAtLock& update_;
    const Values values_;
    const Parts parts_;
    const Hooks hooks_;
    /// Activation and wake, watched from the launch on.
    ReturnWatch returnWatch_;
};

}  // namespace vestagon
