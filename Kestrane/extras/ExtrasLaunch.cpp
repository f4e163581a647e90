#include "Kestrane/extras/ExtrasLaunch.h"

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/extras/AlarmEngine.h"
#include "Kestrane/extras/IdleCheckIn.h"

namespace vestagon {

void startAlarmEngine(const std::shared_ptr<KestraneStore>& store) {
    AlarmEngine::shared().start(store, AlarmSettings::sharedPointer());
}

void startIdleCheckIn(const std::shared_ptr<KestraneStore>& store) {
    auto& checkIn = IdleCheckIn::shared();
    checkIn.setStore(store);
    checkIn.reschedule();
}

}  // namespace vestagon
