#pragma once
// The e-mail alert of an unconfirmed unlock and of camera access switched off while the guard is on: what it
// carries, how its state follows the sender's results, and when it is tried again.
//
// The store owns one from its construction and outlives it. It holds the sender, the check-in watch it
// extends and releases, the photo vault it reads the photos from and the three readings it needs (the vault
// is saving, the camera may be used, now); the unlocks stay on the store, which it changes through the store
// reference it is given. Its own state: the retries of each alert, the alerts that go without their clip, and
// the pending camera-off alert, which the store saves with its state. Its retries capture the store weakly
// and, once they have it again, reach this object, which the store keeps alive. Main actor.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Kestrane/alerts/AlertSenderResult.h"
#include "Kestrane/alerts/AlertSending.h"
#include "Kestrane/alerts/AlertWatching.h"
#include "Kestrane/core/CameraOffAlert.h"
#include "Kestrane/core/DeviceNotices.h"
#include "Kestrane/core/PhotoVault.h"
#include "Kestrane/core/UnlockEvent.h"
#include "platform/foundation/UUID.h"
#include "platform/runtime/Task.h"

namespace testsupport {
struct KestraneStoreProbe;
}

namespace vestagon {

class KestraneStore;

class AlertHandOff {
public:
    /// The collaborators the alerts reach; without `alerts` none is sent.
    struct Parts {
        std::shared_ptr<AlertSending> alerts;       // none: no e-mail alerts can be sent
        std::shared_ptr<AlertWatching> alertWatch;  // optional
        std::shared_ptr<PhotoVault> vault;
        /// The vault client is saving photos now (for the alert's clip marker).
        std::function<bool()> vaultSaving;
        std::function<bool()> cameraAllowed;
        std::function<platform::Date()> now;
        /// The program is quitting: a photo still pending was cut short, not failed.
        std::function<bool()> quitting;
    };

    /// The re-send road hands queued alerts over in batches of at most this many, newest first, and only while
    /// fewer than `mostTravelling` are on their way: a queue of any length costs the main actor a batch at a
    /// time, and holds a bounded number of bodies, journal entries and uploads.
    static constexpr std::size_t batchSize = 64;
    static constexpr std::size_t mostTravelling = 128;

    /// `store` and `notices` (where the camera-off notice goes) must outlive the hand-off.
    AlertHandOff(KestraneStore& store, Parts parts, DeviceNotices& notices);
    ~AlertHandOff();
    AlertHandOff(const AlertHandOff&) = delete;
    AlertHandOff& operator=(const AlertHandOff&) = delete;

    // ---- Unlocks -------------------------------------------------------------------------------------
    /// Hands the alert of `event` to the sender; true when it took it. A sent or rejected alert is not sent.
    bool send(const UnlockEvent& event);
    /// The same for the listed unlock with that id; false when it is not listed.
    bool send(const platform::UUID& id);
    /// The alert of an unlock just reported: handed over (the check-in waits for it), owed and tried again
    /// later, or not sent at all (the check-in sends its own). Saves the state.
    void report(const platform::UUID& id);
    /// Puts the listed unlocks' queued alerts, and the camera-off alert, on the re-send road, which hands over
    /// those that the sender is not already carrying.
    void resendQueued();
    /// The sender's outcome for the alert with that id.
    void result(const platform::UUID& id, AlertSenderResult result);
    /// The alert with that id still waits to be sent.
    bool stillWanted(const platform::UUID& id) const;

    // ---- Camera access -------------------------------------------------------------------------------
    /// While the guard is on and the camera may not be used, sends one camera-off alert and notice; drops
    /// the pending one once the camera may be used again.
    void checkCameraAccess();
    /// The camera-off alert waiting or sent since the camera was switched off; none while it may be used.
    const std::optional<CameraOffAlert>& cameraOff() const { return cameraOff_; }
    /// Takes back the camera-off alert saved before a stop.
    void restoreCameraOff(const std::optional<CameraOffAlert>& saved) { cameraOff_ = saved; }

private:
    friend struct ::testsupport::KestraneStoreProbe;  // the tests look at the camera-off alert

    void scheduleRetry(const platform::UUID& id);
    /// Puts a queued alert on the re-send road, and starts the road when it is not running.
    void resendLater(const platform::UUID& id, platform::Date date);
    void startRoad();
    platform::Async<void> road(std::weak_ptr<KestraneStore> weak);
    /// The road handed the alert over, or it was on its way when the road began, and no result came since.
    bool travelling(const platform::UUID& id) const { return roadHanded_.count(id) != 0 || earlier_.count(id) != 0; }
    /// The clip marker of the unlock's alert.
    std::optional<std::string> clipMarker(const UnlockEvent& e) const;
    /// Where the unlock's photos are, to be read for its alert.
    std::vector<std::filesystem::path> photoPaths(const UnlockEvent& e) const;
    AlertFacts cameraOffAlertFacts() const;
    void sendCameraOff();
    void setAlert(const platform::UUID& id, UnlockEvent::AlertState state);
    void save();

    KestraneStore& store_;
    const Parts parts_;
    DeviceNotices& notices_;

    /// How often each alert was tried again; forgotten at a final result.
    std::unordered_map<platform::UUID, int> retries_;
    /// Alerts the sender rejected with their clip, sent again without it.
    std::unordered_set<platform::UUID> withoutClip_;
    std::optional<CameraOffAlert> cameraOff_;

    // The re-send road: the unlocks whose alert waits for it, newest first, and the camera-off alert.
    std::set<std::pair<platform::Date, platform::UUID>, std::greater<>> due_;
    std::unordered_map<platform::UUID, platform::Date> dueDates_;
    bool cameraOffDue_ = false;
    bool roadRunning_ = false;
    std::unordered_set<platform::UUID> handed_;      // handed over by this run, no result yet
    std::unordered_set<platform::UUID> roadHanded_;  // of those, by this road's run
    std::set<platform::UUID> earlier_;               // on their way when the road began
    std::set<platform::UUID> earlierOnly_;           // of those, not in handed_
    /// Resolved when a result leaves room for more on their way.
    std::optional<platform::Future<>> room_;
    platform::Task<void> road_;
};

}  // namespace vestagon
