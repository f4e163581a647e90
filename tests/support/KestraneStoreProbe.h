#pragma once
// The tests' narrow view into the store's in-flight state: the handles of the tasks it started and the marks of
// the unlock in hand, the owner's sitting and the pending camera-off alert. Screens and services reach none of it; a
// test reads a handle to see that a wait started or ended, and sets a mark or a published value (writable()) to stage
// a case the public roads take long to reach.
#include <optional>
#include <unordered_map>
#include <vector>

#include "Kestrane/core/KestraneStore.h"

namespace testsupport {

struct KestraneStoreProbe {
    vestagon::KestraneStore& store;

    const vestagon::KestraneStore::Parts& parts() { return store.parts_; }
    std::optional<platform::UUID>& currentUnlockID() { return store.currentUnlockID_; }
    platform::Task<void>& captureTask() { return store.capture_.captureTask_; }
    platform::Task<void>& alertTask() { return store.alertWait_.task_; }
    std::unordered_map<platform::UUID, platform::Task<void>>& clipTasks() { return store.capture_.clipTasks_; }
    std::unordered_map<platform::UUID, platform::Task<void>>& locationTasks() { return store.capture_.locationTasks_; }
    std::unordered_map<platform::UUID, platform::Task<void>>& reportWaits() { return store.report_.waits_; }
    bool& hurryReports() { return store.report_.hurried_; }
    bool& reportingForQuit() { return store.report_.forQuit_; }
    bool& armedThisSitting() { return store.armedThisSitting_; }
    std::optional<platform::Date>& ownerProvedAt() { return store.ownerProvedAt_; }
    std::optional<platform::Date>& lastUnlockSeenAt() { return store.intake_.lastUnlockSeenAt_; }
    std::unordered_map<vestagon::UnlockEvent::Trigger, platform::UUID>& watchedThisSitting() {
        return store.intake_.watchedThisSitting_;
    }
    std::optional<platform::UUID>& relaunchUnlockID() { return store.updateAtLock_.relaunchUnlockID_; }
    platform::Task<void>& vaultHandOff() { return store.vaultHandOff_.lastBatch_; }
    platform::Task<void>& pushHandOff() { return store.notices_.last_; }
    std::optional<vestagon::UpdateInstall>& updateInstall() { return store.updateAtLock_.install_; }
    std::optional<vestagon::CameraOffAlert>& cameraOff() { return store.alertHandOff_.cameraOff_; }
    std::vector<platform::ObserverToken>& observers() { return store.launch_.returnWatch_.observers_; }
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
