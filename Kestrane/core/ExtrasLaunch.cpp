#include "Kestrane/core/ExtrasLaunch.h"

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/extras/AlarmEngine.h"
#include "Kestrane/extras/IdleCheckIn.h"
#include "platform/runtime/Weak.h"

namespace vestagon {

GuardLink guardLinkOf(const std::shared_ptr<KestraneStore>& store) {
    std::weak_ptr<KestraneStore> weak = store;
    return GuardLink{
        .owner = store,
        .armed =
            [weak] {
                auto s = weak.lock();
                return s && s->armed.get();
            },
        .armedChanges = store->armed.publisher(),
        .screenLocked =
            [weak] {
                auto s = weak.lock();
                return s && s->screenLocked();
            },
        .unlockUnderWay =
            [weak] {
                auto s = weak.lock();
                return s && s->unlockUnderWay();
            },
        .recordTrigger =
            [weak](const std::string& kind) {
                auto s = weak.lock();
                return s && s->recordTriggerUnlock(kind);
            },
    };
}

void startAlarmEngine(const std::shared_ptr<AlarmEngine>& engine, const std::shared_ptr<KestraneStore>& store,
                      const std::shared_ptr<AlarmSettings>& settings) {
    store->ownerProved = platform::weakly(engine, [](AlarmEngine& e) { e.stop(); });
    store->unconfirmedUnlock = platform::weakly(engine, [](AlarmEngine& e, const UnlockEvent& event) {
        e.unconfirmedUnlock(event.trigger.has_value(), event.attemptOnly);
    });
    engine->start(guardLinkOf(store), settings);
}

void startIdleCheckIn(IdleCheckIn& checkIn, const std::shared_ptr<KestraneStore>& store) {
    checkIn.setGuard(guardLinkOf(store));
    checkIn.reschedule();
}

}  // namespace vestagon
