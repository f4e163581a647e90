// The launch: the saved state restored, the callbacks installed, what a stop in mid-unlock left open
// settled, the unfinished hand-offs resumed, the monitors started; and the re-queuing at every activation
// and wake.
#include <algorithm>

#include "Kestrane/core/KestraneStore.h"
#include "platform/runtime/Runtime.h"
#include "platform/system/SessionNotices.h"

namespace vestagon {

using platform::UUID;

namespace {

constexpr char notReadSentence[] =
    "Vestagon couldn't read what it had saved when it opened, so it started off. A copy is kept on this computer.";
constexpr char someUnlocksSentence[] = "Some unlocks in History couldn't be read. A copy is kept on this computer.";
// A leftover unlock younger than this gets the rest of it before its report.
constexpr double leftoverWait = 30.0;

std::optional<std::string> noticeFor(const PhotoVault::StateLoad& load) {
    using Case = PhotoVault::StateLoad::Case;
    switch (load.kind()) {
        case Case::gone:
        case Case::unreadable: return std::string(notReadSentence);
        case Case::partial: {
            const auto& fields = load.fields();
            if (std::find(fields.begin(), fields.end(), "armedAt") != fields.end()) return std::string(notReadSentence);
            if (load.skippedEvents() > 0) return std::string(someUnlocksSentence);
            return std::nullopt;
        }
        case Case::missing:
        case Case::read: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

void KestraneStore::launch() {
    SavedState saved = collaborators_.vault->loadState();
    events = saved.events;
    armedAt_ = saved.armedAt;
    bool on = saved.armedAt.has_value();
    armed = on;
    armedBy = on ? std::optional<ArmSource>(saved.armedBy.value_or(ArmSource::owner())) : std::nullopt;
    armedAtMonotonicNs_ = on ? saved.armedAtMonotonicNs : std::nullopt;
    armedAtBoot_ = on ? saved.armedAtBoot : std::nullopt;
    alertHandOff_.restoreCameraOff(saved.cameraOff);
    stateNotice = noticeFor(collaborators_.vault->loaded());
    refreshSecretStates();
    installCallbacks();
    settlePendingPhotos();
    if (collaborators_.startCheckIns) collaborators_.startCheckIns(on);
    requeueAlerts();
    requeueVaultUploads();
    reportLeftoverUnlocks();
    if (collaborators_.monitor && (on || monitorRunsWhileOff_)) collaborators_.monitor->start();
    if (collaborators_.watch && on) collaborators_.watch->start();
    if (saved.updateInstall) resumeUpdateInstall(*saved.updateInstall);
    checkCameraAccess();

    returnWatch_.start([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->appBecameActive();
    });
}

void KestraneStore::installCallbacks() {
    std::weak_ptr<KestraneStore> weak = weak_from_this();
    if (collaborators_.alerts) {
        collaborators_.alerts->onResult = [weak](const UUID& id, AlertSenderResult result) {
            if (auto self = weak.lock()) self->alertResult(id, result);
        };
        collaborators_.alerts->stillQueued = [weak](const UUID& id) {
            auto self = weak.lock();
            return self && self->alertStillWanted(id);
        };
    }
    if (collaborators_.uploads) {
        collaborators_.uploads->onResult = [weak](const WebVaultPhotoKey& key, WebVaultResult result) {
            if (auto self = weak.lock()) self->vaultResult(key, result);
        };
        collaborators_.uploads->deliverUndelivered();
    }
    if (collaborators_.monitor) {
        collaborators_.monitor->onUnlock = [weak] {
            if (auto self = weak.lock()) self->handleUnlock();
        };
        collaborators_.monitor->onLock = [weak](LockSignal signal, platform::Date date) {
            if (auto self = weak.lock()) self->handleLockSignal(signal, date);
        };
    }
    if (collaborators_.watch) {
        collaborators_.watch->onTrigger = [weak](const WatchHit& hit) {
            if (auto self = weak.lock()) self->handleWatchHit(hit);
        };
    }
}

void KestraneStore::settlePendingPhotos() {
    bool changed = false;
    events.modify([&](std::vector<UnlockEvent>& list) {
        for (auto& e : list) {
            if (!e.photoPending) continue;
            e.photoPending = false;
            // Its capture never finished: no photo and no other reason known.
            if (e.photoFiles.empty() && !e.photoProblem) e.photoProblem = UnlockEvent::PhotoProblem::closedEarly;
            changed = true;
        }
    });
    if (changed) save(armed.get());
}

void KestraneStore::requeueAlerts() {
    std::vector<UnlockEvent> queued;
    for (const auto& e : events.get())
        if (e.alert == UnlockEvent::AlertState::queued) queued.push_back(e);
    const auto& cameraOff = alertHandOff_.cameraOff();
    if (queued.empty() && !(cameraOff && cameraOff->alert == UnlockEvent::AlertState::queued)) return;
    if (!collaborators_.alerts || !collaborators_.alerts->canSendAlerts()) return;
    std::weak_ptr<KestraneStore> weak = weak_from_this();
    platform::spawn([weak, queued = std::move(queued)]() -> platform::Async<void> {
        auto self = weak.lock();
        if (!self) co_return;
        auto resend = self->resendQueuedAlerts(queued);
        co_await resend;
    });
}

void KestraneStore::requeueVaultUploads() {
    std::vector<UUID> ids;
    for (const auto& e : events.get())
        if (e.vault == UnlockEvent::VaultState::queued) ids.push_back(e.id);
    if (ids.empty() || !collaborators_.uploads || !collaborators_.uploads->shouldUpload()) return;
    std::weak_ptr<KestraneStore> weak = weak_from_this();
    platform::spawn([weak, client = collaborators_.uploads, ids = std::move(ids)]() -> platform::Async<void> {
        auto self = weak.lock();
        if (!self) co_return;
        auto resend = self->resendQueuedUploads(client, ids);
        co_await resend;
    });
}

void KestraneStore::reportLeftoverUnlocks() {
    std::vector<std::pair<UUID, double>> leftovers;
    // An unlock dated ahead of the clock (the clock was set back) counts as new: it waits 30 s at most.
    for (const auto& e : events.get())
        if (!e.resolved) leftovers.emplace_back(e.id, std::max(0.0, collaborators_.now().since(e.date)));
    std::weak_ptr<KestraneStore> weak = weak_from_this();
    for (const auto& [id, age] : leftovers) {
        if (age >= leftoverWait) {
            reportUnconfirmed(id, "unlock");
            continue;
        }
        platform::spawn([weak, id = id, wait = leftoverWait - age]() -> platform::Async<void> {
            co_await platform::sleepFor(wait);
            auto self = weak.lock();
            if (!self) co_return;
            const UnlockEvent* e = self->event(id);
            if (e && !e->resolved) self->reportUnconfirmed(id, "unlock");
        });
    }
}

void KestraneStore::resumeUpdateInstall(const UpdateInstall& record) {
    // The record is not taken back: this save drops it from state.json.
    save(armed.get());
    std::weak_ptr<KestraneStore> weak = weak_from_this();
    relaunchCheck_ = platform::spawn([weak, record, delay = relaunchCheckDelay]() -> platform::Async<void> {
        if (delay > 0) co_await platform::sleepFor(delay);
        if (platform::isCancelled()) co_return;
        if (auto self = weak.lock()) self->runRelaunchCheck(record);
    });
}

void KestraneStore::appBecameActive() {
    retryHandOffs();
    checkCameraAccess();
}

void KestraneStore::retryHandOffs() {
    requeueAlerts();
    requeueVaultUploads();
    if (collaborators_.uploads)
        platform::spawn([client = collaborators_.uploads]() -> platform::Async<void> {
            auto refresh = client->refreshKeysIfDue();
            co_await refresh;
        });
}

}  // namespace vestagon
