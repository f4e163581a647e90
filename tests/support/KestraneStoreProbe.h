#pragma once
// The tests' narrow view into the store's in-flight state: the handles of the tasks it started and the marks of
// the unlock in hand, the owner's sitting and the pending camera-off alert. Screens and services reach none of it; a
// test reads a handle to see that a wait started or ended, and sets a mark or a published value (writable()) to stage
// a case the public roads take long to reach.
#include <optional>
#include <unordered_map>
#include <vector>

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/KestraneStoreRoads.h"

namespace testsupport {

struct KestraneStoreProbe {
    vestagon::KestraneStore& store;

    const vestagon::KestraneStore::Parts& parts() { return store.parts_; }
    std::optional<platform::UUID>& currentUnlockID() { return store.currentUnlockID_; }
    platform::Task<void>& captureTask() { return store.roads_->capture.captureTask_; }
    platform::Task<void>& alertTask() { return store.roads_->alertWait.task_; }
    std::unordered_map<platform::UUID, platform::Task<void>>& clipTasks() { return store.roads_->capture.clipTasks_; }
    std::unordered_map<platform::UUID, platform::Task<void>>& locationTasks() {
        return store.roads_->capture.locationTasks_;
    }
    std::unordered_map<platform::UUID, platform::Task<void>>& reportWaits() { return store.roads_->report.waits_; }
    bool& hurryReports() { return store.roads_->report.hurried_; }
    bool& reportingForQuit() { return store.roads_->report.forQuit_; }
    bool& armedThisSitting() { return store.armedThisSitting_; }
    std::optional<platform::Date>& ownerProvedAt() { return store.ownerProvedAt_; }
    std::optional<platform::Date>& lastUnlockSeenAt() { return store.roads_->intake.lastUnlockSeenAt_; }
    std::unordered_map<vestagon::UnlockEvent::Trigger, platform::UUID>& watchedThisSitting() {
        return store.roads_->intake.watchedThisSitting_;
    }
    std::optional<platform::UUID>& relaunchUnlockID() { return store.roads_->updateAtLock.relaunchUnlockID_; }
    platform::Task<void>& vaultHandOff() { return store.roads_->vaultHandOff.lastBatch_; }
    platform::Task<void>& pushHandOff() { return store.roads_->notices.last_; }
    std::optional<vestagon::UpdateInstall>& updateInstall() { return store.roads_->updateAtLock.install_; }
    std::optional<vestagon::CameraOffAlert>& cameraOff() { return store.roads_->alertHandOff.cameraOff_; }
    std::vector<platform::ObserverToken>& observers() { return store.roads_->launch.returnWatch_.observers_; }
    bool& quitApproved() { return store.quitApproved_; }

    template <class T>
    static platform::Published<T>& writable(vestagon::KestraneStore::Published<T>& value) {
        return vestagon::KestraneStore::writable(value);
    }
};

/// The writable side of one of a store's published values, to stage a case: `writable(store->armed) = true`.
template <class T>
platform::Published<T>& writable(vestagon::KestraneStore::Published<T>& value) {
    return KestraneStoreProbe::writable(value);
}

}  // namespace testsupport
