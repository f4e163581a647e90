#include "Kestrane/views/owner/OwnerAction.h"

#include "Kestrane/core/KestraneStore.h"

namespace vestagon {

using platform::Async;
using platform::ui::Binding;
using Purpose = KestraneStore::OwnerPurpose;

namespace {

/// The proof for `action`, by value: the request outlives whatever made it.
Async<void> proveThenRun(OwnerAction action, Binding<std::optional<OwnerAction>> pending) {
    auto store = KestraneStore::instance.pointer();
    // Progress left over from an earlier request never counts.
    store->forgetProof(Purpose::action);
    auto check = store->proveWithFingerprint(Purpose::action, action.reason);
    KestraneStore::ProofOutcome outcome = co_await check;
    if (outcome.kind() == KestraneStore::ProofOutcome::Case::proved) {
        if (action.run) action.run();
        co_return;
    }
    // Touch ID is marked done: the gate's sheet opens at the PIN.
    pending.set(std::move(action));
}

}  // namespace

Async<void> OwnerAction::perform(Binding<std::optional<OwnerAction>> pending) const {
    return proveThenRun(*this, std::move(pending));
}

void runAsOwner(std::string reason, std::string subtitle, Binding<std::optional<OwnerAction>> pending,
                std::function<void()> action) {
    if (!KestraneStore::shared().armed.get()) {
        if (action) action();
        return;
    }
    platform::spawn([reason = std::move(reason), subtitle = std::move(subtitle), pending = std::move(pending),
                     action = std::move(action)]() -> Async<void> {
        auto request = askOwnerThenRun(reason, subtitle, pending, action);
        co_await request;
    });
}

Async<void> askOwnerThenRun(std::string reason, std::string subtitle, Binding<std::optional<OwnerAction>> pending,
                            std::function<void()> action) {
    return proveThenRun(
        OwnerAction{platform::UUID::random(), std::move(reason), std::move(subtitle), std::move(action)},
        std::move(pending));
}

}  // namespace vestagon
