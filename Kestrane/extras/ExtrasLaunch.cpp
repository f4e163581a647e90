#include "Kestrane/extras/ExtrasLaunch.h"

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/extras/AlarmEngine.h"
#include "Kestrane/extras/IdleCheckIn.h"
#include "Kestrane/extras/TurnOnSchedule.h"

namespace vestagon {

void startAlarmAndSchedule(const std::shared_ptr<KestraneStore>& store) {
    AlarmEngine::shared().start(store, AlarmSettings::sharedPointer());
    TurnOnSchedule::shared().start([weak = std::weak_ptr<KestraneStore>(store)](const Occurrence& occurrence) {
        if (auto s = weak.lock()) s->turnOn(ArmSource::schedule(occurrence));
    });
}

void startIdleCheckIn(const std::shared_ptr<KestraneStore>& store) {
    auto& checkIn = IdleCheckIn::shared();
    checkIn.setStore(store);
    checkIn.reschedule();
}

}  // namespace vestagon
