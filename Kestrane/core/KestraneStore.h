#pragma once
// The guard's whole state, and every road an unlock takes from its first signal to its resolution.
//
// One shared instance lives for the process (shared()). The store does no I/O of its own: it reaches the
// camera, the photo vault, the signal sources, the keychain checks, the check-in service, the e-mail alert,
// the web vault and the extras through the parts it is built with (Parts), so that tests and the try-it
// demo can build one over substitutes. A missing optional part switches its feature off.
//
// Screens read and observe its published values and change them only by its named methods (requestTurnOff(),
// openOwnerCheck(), ...): a published value's set() and modify() are the store's, and it hands the writable
// side only to the roads that change it. Everything in flight (task handles, the unlock in hand, the marks of
// the owner's sitting) is private, and tests see it, and stage values, only through
// tests/support/KestraneStoreProbe.h. Roads with state of their own are owned objects behind the store's private
// side (KestraneStoreRoads.h, which only the store's .cpp files and the probe include), each handed only the
// parts it uses: the intake (UnlockIntake), the capture (UnlockCapture), the owner proofs
// (OwnerProofs), the alert wait (AlertWait), the report of an unlock nobody confirmed (UnlockReport) and its
// hand-offs: the e-mail alert (AlertHandOff), the web vault (VaultHandOff) and the notices to the owner's other
// devices (DeviceNotices); the launch (StoreLaunch, with its watch for the owner's return); an update held for a
// lock is UpdateAtLock's.
//
// Everything runs on the main actor. After each suspension a task looks its records up again by id.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrane/account/FeatureSet.h"
#include "Kestrane/capture/ClipState.h"
#include "Kestrane/capture/ExtrasChoice.h"
#include "Kestrane/core/ArmClock.h"
#include "Kestrane/core/ArmSource.h"
#include "Kestrane/core/SessionMark.h"
#include "Kestrane/core/UnlockEvent.h"
#include "Kestrane/core/UnlockIndex.h"
#include "Kestrane/owner/KeychainPresence.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"
#include "platform/security/Keychain.h"

namespace testsupport {
struct KestraneStoreProbe;
}

namespace platform {
class NoticeCenter;
}

namespace vestagon {

class AlertSending;
class AlertWatching;
class CameraCapturing;
class ClipRecording;
class CrossDeviceNotifying;
class Locating;
class OwnerProofs;
class OwnerVerifying;
class PhotoVault;
class UnlockLogging;
class UnlockMonitoring;
class UnlockNotifying;
class VaultUploading;
class WatchMonitoring;
struct SavedState;
struct WatchHit;
struct WebVaultPhotoKey;
enum class AlertSenderResult;
enum class LockSignal;
enum class WebVaultResult;

/// The progress of one owner proof; a new one has all four false.
struct OwnerProof {
    bool fingerprintPassed = false;
    bool fingerprintDone = false;
    bool pinPassed = false;
    bool answerPassed = false;

    bool operator==(const OwnerProof&) const = default;
};

/// This login session's mark: the boot time and the audit session id; none when either cannot be read.
std::optional<SessionMark> currentSessionMark();

class KestraneStore final : public platform::ObservableObject, public std::enable_shared_from_this<KestraneStore> {
public:
    /// What an owner proof is asked for.
    enum class OwnerPurpose { confirmUnlock, turnOff, history, action, quit, alarm };

    /// The outcome of a proof step: proved, go on to the step proofStep() gives, or a sentence to show.
    class [[nodiscard]] ProofOutcome {
    public:
        enum class Case { proved, goOn, sentence };
        static ProofOutcome proved() { return ProofOutcome(Case::proved, {}); }
        static ProofOutcome goOn() { return ProofOutcome(Case::goOn, {}); }
        static ProofOutcome sentence(std::string text) { return ProofOutcome(Case::sentence, std::move(text)); }
        Case kind() const { return case_; }
        const std::string& text() const { return text_; }
        bool operator==(const ProofOutcome&) const = default;

    private:
        ProofOutcome(Case c, std::string text) : case_(c), text_(std::move(text)) {}
        Case case_;
        std::string text_;
    };

    /// How the store reads whether the PIN and answer items are there, and what the keychain layer
    /// remembers of their last failed read.
    struct SecretItems {
        /// The item ("guard.pin" or "guard.answer", account "owner"): present, absent or unknown.
        std::function<KeychainPresence(std::string_view service)> presence;
        /// The status the keychain layer remembers for the item, or none.
        std::function<std::optional<platform::OSStatus>(std::string_view service)> status;
        /// Asks the person to unlock the keychain, with its own prompt, and waits for the answer; only the
        /// second read the person asks for calls it. None: nothing to unlock.
        std::function<platform::Async<void>()> unlock;
        /// Asks `presence` of an item where a keychain that does not answer can't hold the main actor, and
        /// answers on it. None: `presence` answers at once and is asked in place.
        std::function<platform::Async<KeychainPresence>(std::string_view service)> offMainActor;
        /// The stored secret question: the item's text, else the defaults copy; none when neither is there.
        /// Read with the items, where they are read (a worker when `offMainActor` is set). None: no question.
        std::function<std::optional<std::string>()> question;

        /// The keychain: the data-protection read, then the read-through with the legacy move.
        static SecretItems live();
    };

    /// Everything the store is built with.
    struct Parts {
        std::shared_ptr<PhotoVault> vault;
        std::shared_ptr<CameraCapturing> camera;
        std::shared_ptr<UnlockMonitoring> monitor;
        std::shared_ptr<UnlockNotifying> notifier;
        std::shared_ptr<OwnerVerifying> auth;
        std::shared_ptr<AlertSending> alerts;        // none: no e-mail alerts can be sent
        std::shared_ptr<VaultUploading> uploads;     // optional
        std::shared_ptr<CrossDeviceNotifying> push;  // optional
        std::shared_ptr<WatchMonitoring> watch;      // optional
        std::shared_ptr<AlertWatching> alertWatch;   // optional
        std::shared_ptr<UnlockLogging> unlockLog;    // optional
        std::shared_ptr<ClipRecording> clips;        // optional
        std::shared_ptr<Locating> locator;           // optional
        ArmClock clock;
        SecretItems secretItems;

        std::function<bool()> cameraAllowed;
        std::function<platform::Date()> now;
        std::function<ExtrasChoice()> extras;
        std::function<FeatureSet()> features;
        /// The main display is asleep now.
        std::function<bool()> displayAsleep;
        /// The vault client is saving photos now (for the alert's clip marker).
        std::function<bool()> vaultSaving;
        /// This computer's display name, sealed with vault photos.
        std::function<std::string()> deviceName;
        /// The current time zone's identifier, sealed with vault photos.
        std::function<std::string()> timeZone;
        /// Starts the check-in watch with the restored on/off state (launch only).
        std::function<void(bool on)> startCheckIns;
        /// Where the application's activation is announced (none: the runtime's centre).
        platform::NoticeCenter* appNotices = nullptr;
        /// Where the computer's wake is announced (none: the session's workspace centre).
        platform::NoticeCenter* workspaceNotices = nullptr;
    };

    /// The store over `parts`, every other field at its first value. Nothing is read or started.
    static std::shared_ptr<KestraneStore> make(Parts parts);
    /// The program's store: the live parts, then the launch steps.
    static std::shared_ptr<KestraneStore> build();
    /// The one shared store, built on first use; tests set a store of their own (nullptr: build again).
    static platform::SharedInstance<KestraneStore> instance;
    static KestraneStore& shared() { return instance.get(); }

    explicit KestraneStore(Parts parts);
    ~KestraneStore() override;
    KestraneStore(const KestraneStore&) = delete;
    KestraneStore& operator=(const KestraneStore&) = delete;

    // ---- Published state -----------------------------------------------------------------------------
    /// A value anyone may read and observe; only the store, and the roads it hands the value to, change it.
    template <class T>
    using Published = platform::ReadOnlyPublished<T, KestraneStore>;

    Published<bool> armed{this, false};
    Published<std::optional<ArmSource>> armedBy{this, std::nullopt};
    /// While the guard is on: why it cannot see unlocks (no login session watched), for the tray and the
    /// windows to say; none while it can, or while it is off. Set by the program (showWhenBlind, setBlindReason).
    Published<std::optional<std::string>> blindReason{this, std::nullopt};
    /// The kept unlocks, newest first.
    Published<std::vector<UnlockEvent>> events{this, {}};
    Published<bool> historyUnlocked{this, false};
    /// The unlock in hand waiting for the owner's confirmation; the guarded window shows while it is set.
    Published<std::optional<UnlockEvent>> pendingConfirm{this, std::nullopt};
    Published<bool> turnOffRequested{this, false};
    Published<std::map<OwnerPurpose, OwnerProof>> proofs{this, {}};
    /// The owner checks on screen or under way (openOwnerCheck()).
    Published<int> ownerChecksOpen{this, 0};
    Published<bool> hasSecretAnswer{this, true};
    Published<KeychainPresence> secretAnswerState{this, KeychainPresence::present};
    /// The secret question as the last reading of the items found it; none until one answered, or when none
    /// is stored.
    Published<std::optional<std::string>> secretQuestion{this, std::nullopt};
    /// At the last reading of the items the fingerprint reader could be used and its enrolment record was there:
    /// the fingerprint is offered.
    Published<bool> fingerprintOffered{this, false};
    Published<bool> pinIsSet{this, false};
    Published<KeychainPresence> pinState{this, KeychainPresence::absent};
    Published<bool> secretAnswerRequested{this, false};
    Published<bool> pinUnreadable{this, false};
    Published<bool> answerUnreadable{this, false};
    Published<bool> onboardingUnderWay{this, false};
    Published<bool> replacingUnreadablePIN{this, false};
    Published<bool> resumesOnboarding{this, false};
    Published<std::optional<std::string>> turnOnRefused{this, std::nullopt};
    Published<std::optional<std::string>> stillCantRead{this, std::nullopt};
    Published<bool> askingAgain{this, false};
    Published<std::optional<std::string>> stateNotice{this, std::nullopt};
    Published<bool> updateWaitsForLock{this, false};
    Published<std::map<platform::UUID, ClipState>> clipStates{this, {}};
    Published<std::set<platform::UUID>> clipsWithSound{this, {}};

    // ---- What screens and the program change -----------------------------------------------------------
    /// Asks the windows to show the turn-off proof.
    void requestTurnOff() { turnOffRequested = true; }
    /// The turn-off asked for is served (or dropped).
    void dismissTurnOffRequest() { turnOffRequested = false; }
    /// The alert of a refused turn-on was closed.
    void dismissTurnOnRefusal() { turnOnRefused = std::nullopt; }
    /// The notice about state.json was read.
    void dismissStateNotice() { stateNotice = std::nullopt; }
    /// Why the guard cannot see unlocks now; none while it can.
    void setBlindReason(std::optional<std::string> why) { blindReason = std::move(why); }
    /// Onboarding goes on at the next settings open (an answer was added first); not while the guard is on.
    void resumeOnboardingLater() {
        if (!armed.get()) resumesOnboarding = true;
    }
    /// A secret answer was saved: the items are read again, and the request for one ends once it is there.
    void secretAnswerSaved();
    /// The owner proved a quit: the next quit goes ahead.
    bool quitApproved() const { return quitApproved_; }
    /// The approval of a quit lapses (an update that was approved for did not install).
    void withdrawQuitApproval() { quitApproved_ = false; }
    /// Counts an owner check (a proof view on screen, a fingerprint prompt) in ownerChecksOpen until the
    /// returned handle ends or is cancelled.
    [[nodiscard]] platform::AnyCancellable openOwnerCheck();

    /// The camera the store takes photos with (the try-it step shows its picture).
    const std::shared_ptr<CameraCapturing>& camera() const { return parts_.camera; }

    // ---- Hooks other objects install -----------------------------------------------------------------
    std::function<void()> ownerProved;
    std::function<void(const UnlockEvent&)> unconfirmedUnlock;

    // ---- Saving --------------------------------------------------------------------------------------
    /// Has the current state written to state.json soon, off the main actor (StateSaver); callers pass the
    /// current `armed`.
    void save(bool armed);
    /// Writes what save() left open now, and returns once state.json holds it (the way out, tests).
    void finishSaving();

    // ---- Unlock intake (UnlockIntake) ----------------------------------------------------------------
    void handleUnlock(std::optional<platform::Date> at = std::nullopt);
    void handleWatchHit(const WatchHit& hit);
    /// True when it started an unlock for `kind` ("idle-return", "power-unplugged", "lid-closed").
    bool recordTriggerUnlock(const std::string& kind);
    /// Ends the unlock in hand without a proof: it is reported, and a local notice posted.
    void endCurrentUnlock();

    // ---- Capture of an unlock (UnlockCapture) -------------------------------------------------------
    std::optional<UnlockEvent::PhotoProblem> photoProblem(const std::vector<platform::Data>& photos,
                                                          bool cameraMayBeUsed, std::size_t files) const;
    void queueVaultPhotos(const platform::UUID& id);
    void startOpeningClip(const platform::UUID& id, ExtrasChoice choice);

    // ---- PIN and answer states -----------------------------------------------------------------------
    /// Reads the PIN and answer items again. With a keychain read off the main actor the states change when
    /// it answers, never while the caller waits.
    void refreshSecretStates();
    /// Reads them again and resumes once the states say what was read.
    platform::Async<void> readSecretStates();
    /// The unlock monitor runs, so the intake reads the secrets' presence at each unlock itself.
    bool readsSecretsAtUnlock() const;
    platform::Async<void> readSecretsAgain();
    /// The keychain refused access to the PIN or the answer item (-25308, -25293 or -128 remembered).
    bool keychainUnreadable() const;
    void startOnboardingIfNeeded();
    void endOnboarding();
    /// The unreadable PIN may be replaced after a Touch ID proof: Touch ID is set up and the keychain refused
    /// the PIN item in one of the three ways that a new item mends.
    bool canChooseNewPIN() const;
    void checkPINReplacement();
    bool canReplaceAnswer() const;
    /// 0 the PIN, 1 the answer, 2 both (also when neither).
    int unreadableSecrets() const;
    bool secretsUnreadable() const;

    // ---- Owner proof ---------------------------------------------------------------------------------
    int proofStep(OwnerPurpose purpose) const;
    /// The fingerprint reader can be used and holds a finger of this user.
    bool biometryOffered() const;
    platform::Async<ProofOutcome> proveWithFingerprint(OwnerPurpose purpose, std::string reason);
    void skipFingerprint(OwnerPurpose purpose);
    platform::Async<ProofOutcome> provePIN(std::string pin, OwnerPurpose purpose);
    platform::Async<ProofOutcome> proveAnswer(std::string answer, OwnerPurpose purpose);
    void forgetProof(OwnerPurpose purpose);
    void lockHistory();
    bool ownerSeenThisSitting() const;

    // ---- Reporting (UnlockReport) --------------------------------------------------------------------
    void startAlertWait(bool pinShown);
    void reportUnconfirmed(const platform::UUID& id, const std::string& kind);

    // ---- E-mail alert hand-off (AlertHandOff) --------------------------------------------------------
    bool sendAlert(const UnlockEvent& event);
    bool sendAlert(const platform::UUID& id);
    void resendQueuedAlerts();
    void alertResult(const platform::UUID& id, AlertSenderResult result);
    bool alertStillWanted(const platform::UUID& id) const;
    void checkCameraAccess();

    // ---- Vault hand-off (VaultHandOff) ---------------------------------------------------------------
    void uploadVaultPhotos(std::size_t eventIndex, const std::vector<std::size_t>& positions);
    platform::Async<void> resendQueuedUploads(std::shared_ptr<VaultUploading> client, std::vector<platform::UUID> ids);
    void resendAllQueuedUploads();
    void vaultResult(const WebVaultPhotoKey& key, WebVaultResult result);

    // ---- Turning on and off --------------------------------------------------------------------------
    void turnOn(const ArmSource& source);
    void turnOff(const std::string& who);
    /// Seconds the guard has been on, on the monotonic clock; none when unknown.
    std::optional<double> armedFor() const;

    // ---- Lock signals, settle and install at lock ----------------------------------------------------
    void handleLockSignal(LockSignal signal, platform::Date date);
    bool unlockUnderWay() const;
    /// The screen is locked now, as the unlock monitor last saw it; false without a monitor.
    bool screenLocked() const;
    bool hasCurrentUnlock() const { return currentUnlockID_.has_value(); }
    /// The id of the unlock in hand; none while no unlock is under way.
    std::optional<platform::UUID> unlockInHand() const { return currentUnlockID_; }
    bool hasPendingUpdateInstall() const;
    /// Holds the update framework's install block; true when it waits for a lock, false when it ran.
    bool updateReady(std::function<void()> installer);
    void updateWithdrawn();
    void updateNotInstalled();

    // ---- Quit handling -------------------------------------------------------------------------------
    bool quitWaitsForReport(bool fromSystem) const;
    platform::Async<void> prepareForQuit();

    // ---- Unlock list edits ---------------------------------------------------------------------------
    bool markWasMe(const platform::UUID& id);
    void removeUnlock(const platform::UUID& id);
    void deleteAllUnlocks();
    std::optional<std::filesystem::path> photoURL(const std::string& name) const;

    // ---- Launch and reactivation ---------------------------------------------------------------------
    /// The launch steps: restore state.json, install the callbacks, settle and re-queue what a stop left
    /// open, start the monitors, observe activation and wake.
    void launch();

    // ---- Lookups -------------------------------------------------------------------------------------
    /// The first listed event with that id; none when it is not listed. In constant time, as is indexOf().
    const UnlockEvent* event(const platform::UUID& id) const;
    std::optional<std::size_t> indexOf(const platform::UUID& id) const;
    /// Changes the listed event with that id in place; false when it is not listed. A change that keeps its id
    /// and date leaves listing() as it was.
    template <class F>
    bool updateEvent(const platform::UUID& id, F change) {
        auto index = indexOf(id);
        if (!index) return false;
        events.modify([&](std::vector<UnlockEvent>& list) {
            UnlockEvent& e = list[*index];
            const platform::Date date = e.date;
            change(e);
            listingKept_ = e.id == id && e.date == date;
            if (listingKept_) keptChange(list, *index);
        });
        return true;
    }
    /// The generation of the kept unlocks' listing: it changes whenever `events` changes, by the time its
    /// subscribers hear of it, except for an updateEvent() that keeps the unlock's id and date. While it stays,
    /// the list holds the same ids, in the same order, with the same dates.
    std::uint64_t listing() const { return listing_; }
    /// The first listed unlock that a watched opening set off or that lists one; none when none is listed. Kept
    /// beside the listing: a change of one unlock walks the list only when it takes the first opening away.
    const UnlockEvent* firstOpening() const;

private:
    friend struct ::testsupport::KestraneStoreProbe;  // the tests' narrow view of the in-flight state

    void forgetPurpose(OwnerPurpose purpose);
    /// turnOn() once the PIN and answer states are as fresh as it needs them.
    void turnOnWithStates(const ArmSource& source);
    std::unique_ptr<OwnerProofs> makeOwnerProofs();
    /// What a finished proof does for its purpose.
    void ownerProofDone(OwnerPurpose purpose);
    void confirmCurrentUnlock();
    void turnOffAfterProof();
    /// True when a photo of the try was taken and kept.
    platform::Async<bool> takeWrongTryPhoto(OwnerPurpose purpose, bool answer);
    /// Ends one owner check that openOwnerCheck() opened.
    void closeOwnerCheck();
    /// The writable side of a published value, for the roads that change it.
    template <class T>
    static platform::Published<T>& writable(Published<T>& value) {
        return value.writable();
    }
    /// Puts state.json's unlocks, on/off record and camera-off alert back (the launch's first step), and settles
    /// the photos folder's files that no unlock names against them.
    void restore(SavedState saved);

    /// What the store was built with, each optional function filled with its default.
    const Parts parts_;

    // ---- Arming record -------------------------------------------------------------------------------
    std::optional<platform::Date> armedAt_;
    std::optional<std::uint64_t> armedAtMonotonicNs_;
    std::optional<double> armedAtBoot_;
    bool monitorRunsWhileOff_ = false;

    // ---- The unlock in hand --------------------------------------------------------------------------
    std::optional<platform::UUID> currentUnlockID_;

    // ---- The owner's sitting -------------------------------------------------------------------------
    std::optional<platform::Date> ownerProvedAt_;
    bool armedThisSitting_ = false;
    bool quitApproved_ = false;
    /// The owner's proofs and the PIN and answer items they read.
    std::unique_ptr<OwnerProofs> ownerProofs_;

    // ---- Saving --------------------------------------------------------------------------------------
    bool savedOn_ = false;  // the `armed` the last save() was given

    // ---- The listing of the kept unlocks ---------------------------------------------------------------
    std::uint64_t listing_ = 0;
    /// The change `events` is sending keeps the listing (updateEvent()).
    bool listingKept_ = false;
    /// Positions by id, built again at each change of the listing.
    UnlockIndex index_;
    /// The position firstOpening() gives; none: no unlock is an opening.
    std::optional<std::size_t> firstOpening_;
    /// The unlock at `index` of `list` changed and the listing stayed: the first opening follows it.
    void keptChange(const std::vector<UnlockEvent>& list, std::size_t index);
    /// Moves the listing on at each change of `events` but a kept one; the first of their subscribers, so
    /// that every other one sees the listing and the index of what it is sent.
    platform::AnyCancellable listingWatch_ = watchListing();
    platform::AnyCancellable watchListing();

    /// The roads with state of their own (KestraneStoreRoads.h): the capture, the intake, the report and its
    /// hand-offs, the update held for a lock, the launch and the saver. The last member, so that they go first.
    struct Roads;
    std::unique_ptr<Roads> roads_;
};

}  // namespace vestagon
