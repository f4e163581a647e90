// The store's doors to its roads: each public method here hands the call to the road that owns it.
#include "Kestrane/core/KestraneStoreRoads.h"

#include "Kestrane/core/UnlockMonitoring.h"

namespace vestagon {

using platform::UUID;

void KestraneStore::finishSaving() { roads_->saver.finish(); }

// ---- Unlock intake -----------------------------------------------------------------------------------
void KestraneStore::handleUnlock(std::optional<platform::Date> at) { roads_->intake.handleUnlock(at); }

void KestraneStore::handleWatchHit(const WatchHit& hit) { roads_->intake.handleWatchHit(hit); }

bool KestraneStore::recordTriggerUnlock(const std::string& kind) { return roads_->intake.recordTriggerUnlock(kind); }

void KestraneStore::endCurrentUnlock() { roads_->intake.endCurrentUnlock(); }

bool KestraneStore::readsSecretsAtUnlock() const { return parts_.monitor && parts_.monitor->isStarted(); }

bool KestraneStore::screenLocked() const { return parts_.monitor && parts_.monitor->lockState(); }

// ---- Capture of an unlock ----------------------------------------------------------------------------
std::optional<UnlockEvent::PhotoProblem> KestraneStore::photoProblem(const std::vector<platform::Data>& photos,
                                                                     bool cameraMayBeUsed, std::size_t files) const {
    return UnlockCapture::photoProblem(photos, cameraMayBeUsed, files);
}

void KestraneStore::queueVaultPhotos(const UUID& id) { roads_->capture.queueVaultPhotos(id); }

void KestraneStore::startOpeningClip(const UUID& id, ExtrasChoice choice) {
    roads_->capture.startOpeningClip(id, choice);
}

// ---- Reporting ---------------------------------------------------------------------------------------
void KestraneStore::startAlertWait(bool pinShown) { roads_->report.startAlertWait(pinShown); }

void KestraneStore::reportUnconfirmed(const UUID& id, const std::string& kind) {
    roads_->report.reportUnconfirmed(id, kind);
}

// ---- E-mail alert hand-off ---------------------------------------------------------------------------
bool KestraneStore::sendAlert(const UnlockEvent& event) { return roads_->alertHandOff.send(event); }

bool KestraneStore::sendAlert(const UUID& id) { return roads_->alertHandOff.send(id); }

void KestraneStore::resendQueuedAlerts() { roads_->alertHandOff.resendQueued(); }

void KestraneStore::alertResult(const UUID& id, AlertSenderResult result) { roads_->alertHandOff.result(id, result); }

bool KestraneStore::alertStillWanted(const UUID& id) const { return roads_->alertHandOff.stillWanted(id); }

void KestraneStore::checkCameraAccess() { roads_->alertHandOff.checkCameraAccess(); }

// ---- Vault hand-off ----------------------------------------------------------------------------------
void KestraneStore::uploadVaultPhotos(std::size_t eventIndex, const std::vector<std::size_t>& positions) {
    roads_->vaultHandOff.upload(eventIndex, positions);
}

platform::Async<void> KestraneStore::resendQueuedUploads(std::shared_ptr<VaultUploading> client,
                                                         std::vector<UUID> ids) {
    return roads_->vaultHandOff.resendQueued(std::move(client), std::move(ids));
}

void KestraneStore::resendAllQueuedUploads() { roads_->vaultHandOff.resendAllQueued(); }

void KestraneStore::vaultResult(const WebVaultPhotoKey& key, WebVaultResult result) {
    roads_->vaultHandOff.result(key, result);
}

// ---- Install at lock and launch ----------------------------------------------------------------------
bool KestraneStore::hasPendingUpdateInstall() const { return roads_->updateAtLock.installing().has_value(); }

bool KestraneStore::updateReady(std::function<void()> installer) {
    return roads_->updateAtLock.ready(std::move(installer));
}

void KestraneStore::updateWithdrawn() { roads_->updateAtLock.withdrawn(); }

void KestraneStore::updateNotInstalled() { roads_->updateAtLock.notInstalled(); }

void KestraneStore::launch() { roads_->launch.run(); }

}  // namespace vestagon
