#pragma once
// The door every unlock comes in by: the unlock signal, a watched item opened, and the triggers of the idle
// check-in and the power and lid alarm. Each is ignored, absorbed into the unlock in hand, or made a new
// unlock, which ends the one before it as unconfirmed.
//
// The store owns one from its construction and outlives it. The unlocks, the unlock in hand and the proofs stay
// on the store, which hands this object the list of unlocks to change and hooks for the rest; it keeps the marks of the
// owner's sitting that only the intake reads: the watched apps opened, the last lock and the last unlock seen. It holds
// the collaborators it reaches, the store's capture and alert wait, and hooks for what other roads keep (the
// report waits, the relaunch check, the owner's proof of this sitting). Main actor.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Kestrane/account/FeatureSet.h"
#include "Kestrane/alerts/AlertWatching.h"
#include "Kestrane/core/PhotoVault.h"
#include "Kestrane/core/UnlockEvent.h"
#include "Kestrane/core/UnlockMonitoring.h"
#include "Kestrane/core/UnlockNotifying.h"
#include "Kestrane/extras/WatchMonitoring.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UUID.h"
#include "platform/runtime/Published.h"

namespace testsupport {
struct KestraneStoreProbe;
}

namespace vestagon {

class AlertWait;
class KestraneStore;
class UnlockCapture;

class UnlockIntake {
public:
    /// The collaborators the intake reaches; the optional ones off switch their part off.
    struct Parts {
        std::shared_ptr<PhotoVault> vault;
        std::shared_ptr<UnlockMonitoring> monitor;  // optional: none, never locked
        std::shared_ptr<UnlockNotifying> notifier;  // optional: none, no desktop notice
        std::shared_ptr<AlertWatching> alertWatch;  // optional
        std::function<platform::Date()> now;
        std::function<FeatureSet()> features;
    };

    /// What the intake reads and changes of the state other roads keep.
    struct Hooks {
        /// Makes the unlock with that id the one in hand; none: no unlock is in hand.
        std::function<void(std::optional<platform::UUID>)> setInHand;
        /// A report of the unlock waits for its captures.
        std::function<bool(const platform::UUID&)> reportWaiting;
        /// The unlocks are being reported because the program quits.
        std::function<bool()> reportingForQuit;
        /// The unlock the check after an update's relaunch started, if any.
        std::function<std::optional<platform::UUID>()> relaunchUnlock;
        /// When the owner last proved an unlock of this sitting; none when not yet.
        std::function<std::optional<platform::Date>()> ownerProvedAt;
        /// A new unlock begins a sitting: the owner's proof and turning on of the one before count no more.
        std::function<void()> sittingEnds;
        /// Drops every proof under way.
        std::function<void()> dropProofs;
        /// Nothing waits for the owner's confirmation any more.
        std::function<void()> closeConfirm;
    };

    /// Over `store`, its list of `events`, its `capture` and its `alertWait`; all four outlive the object.
    UnlockIntake(KestraneStore& store, platform::Published<std::vector<UnlockEvent>>& events, Parts parts,
                 UnlockCapture& capture, AlertWait& alertWait, Hooks hooks);
    UnlockIntake(const UnlockIntake&) = delete;
    UnlockIntake& operator=(const UnlockIntake&) = delete;

    // ---- The doors -----------------------------------------------------------------------------------
    void handleUnlock(std::optional<platform::Date> at = std::nullopt);
    void handleWatchHit(const WatchHit& hit);
    /// True when it started an unlock for `kind` ("idle-return", "power-unplugged", "lid-closed").
    bool recordTriggerUnlock(const std::string& kind);
    /// Ends the unlock in hand without a proof: it is reported, and a local notice posted.
    void endCurrentUnlock();

    // ---- The owner's sitting -------------------------------------------------------------------------
    /// The owner left at `date` (a lock, a user switch, the display or the computer asleep, a shut-down): the
    /// sitting ends with it.
    void lockSignalled(platform::Date date);
    /// A sitting begins (the guard turned on or off): an app opened again is a new unlock.
    void newSitting() { watchedThisSitting_.clear(); }
    /// When the last unlock signal came while the guard was on; none before the first.
    std::optional<platform::Date> lastUnlockSeenAt() const { return lastUnlockSeenAt_; }

private:
    friend struct ::testsupport::KestraneStoreProbe;  // the tests stage the sitting's marks

    platform::UUID newUnlock(platform::Date date, std::optional<std::string> triggerKind,
                             const std::optional<std::string>& triggerName, std::uint64_t uptimeNs);
    void recordOpening(std::size_t index, const std::string& kind, const std::string& name);
    void postEndNotice(const UnlockEvent& event);

    KestraneStore& store_;
    platform::Published<std::vector<UnlockEvent>>& events_;
    const Parts parts_;
    UnlockCapture& capture_;
    AlertWait& alertWait_;
    const Hooks hooks_;

    /// Each watched app opened this sitting, and the unlock its opening joined.
    std::unordered_map<UnlockEvent::Trigger, platform::UUID> watchedThisSitting_;
    std::optional<platform::Date> lastLockSignalAt_;
    std::optional<platform::Date> lastUnlockSeenAt_;
};

}  // namespace vestagon
