// Lock-type signals: each ends the owner's sitting, and with the sleeps and wakes they reach the update held
// for a lock (UpdateAtLock), which installs after one that nobody came back from.
#include "Kestrane/core/KestraneStore.h"

namespace vestagon {

using platform::Date;

void KestraneStore::handleLockSignal(LockSignal signal, Date date) {
    if (signal != LockSignal::wake) {
        intake_.lockSignalled(date);
        ownerProvedAt_.reset();
        armedThisSitting_ = false;
    }
    updateAtLock_.lockSignal(signal);
}

bool KestraneStore::unlockUnderWay() const { return currentUnlockID_ || capture_.underWay() || report_.waiting(); }

}  // namespace vestagon
