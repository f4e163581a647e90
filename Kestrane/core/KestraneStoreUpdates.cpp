// Lock-type signals: each ends the owner's sitting, and with the sleeps and wakes they reach the update held
// for a lock (UpdateAtLock), which installs after one that nobody came back from.
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/KestraneStoreRoads.h"

namespace vestagon {

using platform::Date;

void KestraneStore::handleLockSignal(LockSignal signal, Date date) {
    if (signal != LockSignal::wake) {
        roads_->intake.lockSignalled(date);
        ownerProvedAt_.reset();
        armedThisSitting_ = false;
    }
    roads_->updateAtLock.lockSignal(signal);
}

bool KestraneStore::unlockUnderWay() const {
    return currentUnlockID_ || roads_->capture.underWay() || roads_->report.waiting();
}

}  // namespace vestagon
