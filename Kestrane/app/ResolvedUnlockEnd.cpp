#include "Kestrane/app/ResolvedUnlockEnd.h"

#include "Kestrane/core/KestraneStore.h"
#include "platform/runtime/Runtime.h"

namespace vestagon {

namespace {

bool inHandAndResolved(const KestraneStore& store) {
    if (!store.unlockInHand()) return false;
    const UnlockEvent* e = store.event(*store.unlockInHand());
    return e && e->resolved;
}

}  // namespace

platform::AnyCancellable endResolvedUnlocks(const std::shared_ptr<KestraneStore>& store,
                                            std::function<bool()> shownInWindow) {
    std::weak_ptr<KestraneStore> weak = store;
    return store->events.publisher().sink(
        [weak, shownInWindow = std::move(shownInWindow)](const std::vector<UnlockEvent>&) {
            auto self = weak.lock();
            if (!self || !inHandAndResolved(*self)) return;
            // Not inside the report that published the change: one turn later, when it has finished.
            platform::runtime().loop().post([weak, shownInWindow] {
                auto later = weak.lock();
                if (!later || !inHandAndResolved(*later)) return;
                if (shownInWindow && shownInWindow()) return;  // its window's close ends it
                later->endCurrentUnlock();
            });
        });
}

}  // namespace vestagon
