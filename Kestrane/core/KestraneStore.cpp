#include "Kestrane/core/KestraneStore.h"

#include <memory>
#include <utility>

#include "Kestrane/account/Account.h"
#include "Kestrane/account/ComputerDisplayName.h"
#include "Kestrane/account/FeatureFlags.h"
#include "Kestrane/account/PushSync.h"
#include "Kestrane/account/ServiceRequests.h"
#include "Kestrane/alerts/AccountServices.h"
#include "Kestrane/alerts/AlertSender.h"
#include "Kestrane/alerts/LiveAlertWatch.h"
#include "Kestrane/capture/CaptureSettings.h"
#include "Kestrane/capture/LiveLocator.h"
#include "Kestrane/capture/V4L2CameraCapture.h"
#include "Kestrane/core/ArmClock.h"
#include "Kestrane/core/KestraneStoreRoads.h"
#include "Kestrane/core/LiveUnlockNotifier.h"
#include "Kestrane/core/OwnerProofs.h"
#include "Kestrane/core/SessionMark.h"
#include "Kestrane/core/UnlockMonitor.h"
#include "Kestrane/extras/UnlockLog.h"
#include "Kestrane/extras/WatchMonitor.h"
#include "Kestrane/owner/LiveAuthenticator.h"
#include "Kestrane/vault/WebVault.h"
#include "platform/media/V4L2CaptureSession.h"
#include "platform/runtime/Runtime.h"
#include "platform/system/SessionNotices.h"
#include "platform/system/SystemQuit.h"
#include "platform/system/XdgAutostart.h"

namespace vestagon {

using platform::Date;
using platform::UUID;

namespace {

/// Whether the program starts at login, as the desktop's autostart entry says; none when it cannot tell.
std::optional<bool> startsAtLogin() {
    switch (platform::makeLoginItems()->status()) {
        case platform::LoginItemStatus::enabled: return true;
        case platform::LoginItemStatus::notRegistered: return false;
        case platform::LoginItemStatus::requiresApproval:
        case platform::LoginItemStatus::notFound: break;
    }
    return std::nullopt;
}

/// A watched opening set the unlock off, or it lists one.
bool isOpening(const UnlockEvent& e) { return e.trigger || !e.alsoOpened.empty(); }

/// The position of the first opening in `list` from `from` on; none when there is none.
std::optional<std::size_t> firstOpeningFrom(const std::vector<UnlockEvent>& list, std::size_t from) {
    for (std::size_t i = from; i < list.size(); ++i)
        if (isOpening(list[i])) return i;
    return std::nullopt;
}

/// Whether the service lets this computer use the feature behind a watch target of `kind`.
bool featureAllows(const FeatureFlags& flags, WatchTarget::Kind kind) {
    return flags.allows(kind == WatchTarget::Kind::tripwire ? DripFeature::tripwires : DripFeature::watched);
}

/// `c` with every missing function that has a sensible answer filled in.
KestraneStore::Parts withDefaults(KestraneStore::Parts c) {
    if (!c.cameraAllowed) c.cameraAllowed = [] { return false; };
    if (!c.now) c.now = [] { return Date::now(); };
    if (!c.extras) c.extras = [] { return ExtrasChoice{}; };
    if (!c.features) c.features = [] { return FeatureSet::none(); };
    if (!c.displayAsleep) c.displayAsleep = [] { return false; };
    if (!c.vaultSaving) c.vaultSaving = [u = c.uploads] { return u && u->isSaving(); };
    if (!c.deviceName) c.deviceName = [] { return std::string("Mac"); };
    if (!c.timeZone) c.timeZone = currentTimeZoneIdentifier;
    return c;
}

/// What the capture of an unlock reaches of the store's parts.
UnlockCapture::Parts captureParts(const KestraneStore::Parts& c) {
    return {c.vault, c.camera, c.clips, c.locator, c.alertWatch, c.uploads, c.cameraAllowed, c.now, c.extras};
}

/// What the intake of an unlock reaches of the store's parts.
UnlockIntake::Parts intakeParts(const KestraneStore::Parts& c) {
    return {c.vault, c.monitor, c.notifier, c.alertWatch, c.now, c.features};
}

/// What the update held for a lock reaches of the store's parts.
UpdateAtLock::Parts updateParts(const KestraneStore::Parts& c) {
    return {c.monitor, c.alertWatch, c.clock.bootTime, c.now, c.displayAsleep};
}

/// What the launch reaches of the store's parts.
StoreLaunch::Parts launchParts(const KestraneStore::Parts& c) {
    return {c.vault,     c.monitor, c.alerts,        c.uploads,    c.watch,
            c.unlockLog, c.now,     c.startCheckIns, c.appNotices, c.workspaceNotices};
}

/// What the e-mail alerts reach of the store's parts, and whether the report is for a quit.
AlertHandOff::Parts alertParts(const KestraneStore::Parts& c, std::function<bool()> quitting) {
    return {c.alerts, c.alertWatch, c.vault, c.vaultSaving, c.cameraAllowed, c.now, std::move(quitting)};
}

}  // namespace

KestraneStore::KestraneStore(Parts c)
    : parts_(withDefaults(std::move(c))), ownerProofs_(makeOwnerProofs()), roads_(std::make_unique<Roads>(*this)) {}

KestraneStore::Roads::Roads(KestraneStore& store)
    : capture(store, {writable(store.clipStates), writable(store.clipsWithSound)}, captureParts(store.parts_),
              [this, &store](const UUID& id) {
                  // The unlock in hand waits for the owner's proof from the end of its burst.
                  alertWait.hold();
                  store.pendingConfirm = *store.event(id);
                  report.startAlertTask(id, std::nullopt);
              }),
      intake(store, writable(store.events), intakeParts(store.parts_), capture, alertWait,
             {.setInHand = [&store](std::optional<UUID> id) { store.currentUnlockID_ = id; },
              .reportWaiting = [this](const UUID& id) { return report.waiting(id); },
              .reportingForQuit = [this] { return report.quitting(); },
              .relaunchUnlock = [this] { return updateAtLock.relaunchUnlock(); },
              .ownerProvedAt = [&store] { return store.ownerProvedAt_; },
              .sittingEnds =
                  [&store] {
                      store.ownerProvedAt_.reset();
                      store.armedThisSitting_ = false;
                  },
              .dropProofs = [&store] { store.proofs = std::map<OwnerPurpose, OwnerProof>{}; },
              .closeConfirm = [&store] { store.pendingConfirm = std::nullopt; }}),
      notices(store.parts_.push),
      alertHandOff(store, alertParts(store.parts_, [this] { return report.quitting(); }), notices),
      vaultHandOff(store, {store.parts_.vault, store.parts_.uploads, store.parts_.deviceName, store.parts_.timeZone}),
      report(store, {alertWait, capture, alertHandOff, notices, store.parts_.alertWatch, store.parts_.unlockLog}),
      updateAtLock(writable(store.armed), writable(store.updateWaitsForLock), updateParts(store.parts_),
                   {.save = [&store] { store.save(store.armed.get()); },
                    .unlockUnderWay = [&store] { return store.unlockUnderWay(); },
                    .lastUnlockSeen = [this] { return intake.lastUnlockSeenAt(); },
                    .takeUnlock =
                        [&store] {
                            store.handleUnlock();
                            return store.currentUnlockID_;
                        }}),
      launch(store, updateAtLock, {writable(store.events), writable(store.stateNotice)}, launchParts(store.parts_),
             {.restore = [&store](SavedState saved) { store.restore(std::move(saved)); },
              .monitorRunsWhileOff = [&store] { return store.monitorRunsWhileOff_; },
              .reportAll = [this](const std::vector<UUID>& ids) { report.reportUnconfirmed(ids, "unlock"); }}),
      saver(store.parts_.vault, [&store] { return snapshot(store); }) {}

KestraneStore::~KestraneStore() { roads_->saver.finish(); }

std::shared_ptr<KestraneStore> KestraneStore::make(Parts parts) {
    return std::make_shared<KestraneStore>(std::move(parts));
}

std::shared_ptr<KestraneStore> KestraneStore::build() {
    // One camera object serves the photos and the clips.
    auto cameraObject = std::make_shared<V4L2CameraCapture>();
    Parts c;
    c.camera = cameraObject;
    c.clips = cameraObject;
    c.vault = std::make_shared<PhotoVault>();
    c.monitor = UnlockMonitor::make();
    c.notifier = std::make_shared<LiveUnlockNotifier>();
    c.auth = std::make_shared<LiveAuthenticator>();
    c.clock = ArmClock::standard();
    c.alerts = makeLiveAlertSender(
        Account::instance.pointer(), serviceBaseURL(), [] { return computerDisplayName(); }, currentTimeZoneIdentifier);
    c.secretItems = SecretItems::live();
    c.locator = std::make_shared<LiveLocator>();
    // The account and push sync exist before the check-in watch reads them; push sync registers the
    // unlock notices' category after each sign-in.
    auto account = Account::instance.pointer();
    auto pushParts = PushSync::liveParts();
    pushParts.categories = {unlockCategory()};
    auto push = PushSync::make(std::move(pushParts));
    PushSync::instance.set(push);
    c.push = push;
    c.uploads = WebVault::instance.pointer();
    auto flags = FeatureFlags::instance.pointer();
    c.features = [flags] { return flags->current.get(); };
    c.deviceName = [] { return computerDisplayName(); };
    // The monitor watches only the kinds the service allows, and looks again whenever the flags change.
    c.watch = WatchMonitor::live([flags](WatchTarget::Kind kind) { return featureAllows(*flags, kind); },
                                 flags->current.publisher().removeDuplicates().dropFirst().signal());
    c.unlockLog = UnlockLog::instance.pointer();
    c.now = [] { return Date::now(); };
    c.extras = [] { return currentExtrasChoice(); };
    c.displayAsleep = platform::displaysAreAsleep;
    c.cameraAllowed = [devices = platform::liveCaptureDevices()] {
        return devices && devices->authorizationStatus(platform::CaptureMedia::video) ==
                              platform::CaptureAuthorization::authorized;
    };
    // The shared check-in watch over the live account, push sync's device id, this computer's name, the
    // service's backstop switch and the login item.
    AlertWatch::Parts checkIns;
    checkIns.account = AlertWatch::accountOver(account);
    checkIns.deviceId = [weak = std::weak_ptr<PushSync>(push)] {
        auto p = weak.lock();
        return p ? p->deviceId() : std::string();
    };
    checkIns.deviceName = [] { return computerDisplayName(); };
    checkIns.backstopOn = [flags] { return flags->allows(DripFeature::backstop); };
    checkIns.loginItem = startsAtLogin;
    checkIns.timeZone = currentTimeZoneIdentifier;
    checkIns.serviceURL = serviceBaseURL();
    checkIns.sessionMark = []() -> std::optional<platform::Json> {
        auto boot = kernelBootTime();
        auto session = platform::auditSessionID();
        if (!boot || !session) return std::nullopt;
        return SessionMark{*boot, *session}.toJson();
    };
    auto checkInWatch = makeLiveAlertWatch(std::move(checkIns));
    c.alertWatch = checkInWatch;
    c.startCheckIns = [checkInWatch](bool on) { checkInWatch->startWatch(on); };
    auto store = make(std::move(c));
    // Before the launch: uploads the watch finds again at launch carry the session token.
    connectAccount(account, push, checkInWatch, [weak = std::weak_ptr<KestraneStore>(store)] {
        auto s = weak.lock();
        return s && s->armed.get();
    });
    store->launch();
    return store;
}

constinit platform::SharedInstance<KestraneStore> KestraneStore::instance{&build};

void KestraneStore::save(bool on) {
    savedOn_ = on;
    roads_->saver.request();
}

StateSaver::SharedState KestraneStore::Roads::snapshot(const KestraneStore& store) {
    SavedState state;
    state.cameraOff = store.roads_->alertHandOff.cameraOff();
    if (store.savedOn_) {
        // A missing arming time is written as now without being kept.
        state.armedAt = store.armedAt_ ? *store.armedAt_ : store.parts_.now();
        state.armedBy = store.armedBy.get() ? *store.armedBy.get() : ArmSource::owner();
        state.armedAtMonotonicNs = store.armedAtMonotonicNs_;
        state.armedAtBoot = store.armedAtBoot_;
        state.updateInstall = store.roads_->updateAtLock.installing();
    }
    return {std::move(state), store.events.share()};
}

void KestraneStore::restore(SavedState saved) {
    events = std::move(saved.events);
    armedAt_ = saved.armedAt;
    bool on = saved.armedAt.has_value();
    armed = on;
    armedBy = on ? std::optional<ArmSource>(saved.armedBy.value_or(ArmSource::owner())) : std::nullopt;
    armedAtMonotonicNs_ = on ? saved.armedAtMonotonicNs : std::nullopt;
    armedAtBoot_ = on ? saved.armedAtBoot : std::nullopt;
    roads_->alertHandOff.restoreCameraOff(saved.cameraOff);
    roads_->capture.settleUnnamedFiles();
}

const UnlockEvent* KestraneStore::event(const UUID& id) const {
    auto index = indexOf(id);
    return index ? &events.get()[*index] : nullptr;
}

std::optional<std::size_t> KestraneStore::indexOf(const UUID& id) const { return index_.find(events.get(), id); }

platform::AnyCancellable KestraneStore::watchListing() {
    return events.publisher().sink([this](const std::vector<UnlockEvent>& list) {
        if (std::exchange(listingKept_, false)) return;
        ++listing_;
        // Now rather than at the next lookup: the change that moved the list pays for it, not the next change of
        // one unlock.
        index_.build(list);
        firstOpening_ = firstOpeningFrom(list, 0);
    });
}

void KestraneStore::keptChange(const std::vector<UnlockEvent>& list, std::size_t index) {
    if (isOpening(list[index])) {
        if (!firstOpening_ || index < *firstOpening_) firstOpening_ = index;
    } else if (firstOpening_ == index) {
        firstOpening_ = firstOpeningFrom(list, index + 1);
    }
}

const UnlockEvent* KestraneStore::firstOpening() const {
    return firstOpening_ ? &events.get()[*firstOpening_] : nullptr;
}

}  // namespace vestagon
