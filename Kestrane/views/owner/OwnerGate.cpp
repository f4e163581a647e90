#include "Kestrane/views/owner/OwnerGate.h"

#include "Kestrane/design/Appearance.h"
#include "Kestrane/views/owner/OwnerProofView.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;
using Purpose = KestraneStore::OwnerPurpose;

namespace {

/// The gated content with its sheet; a component of its own for the `passed` view state.
struct GatedContent {
    static constexpr StateKey<std::optional<OwnerAction>> kPassed{"passed"};
    View content;
    Binding<std::optional<OwnerAction>> pending;

    View body(ViewContext& ctx) const {
        // The action whose proof has just completed; it runs once the sheet has gone.
        Binding<std::optional<OwnerAction>> passed = ctx.state(kPassed, std::nullopt);
        auto request = pending;
        return content.sheet(presenceBinding(request), [request, passed]() -> View {
            std::optional<OwnerAction> action = request.get();
            if (!action) return EmptyView();
            auto store = KestraneStore::instance.pointer();
            OwnerAction shown = *action;
            View proof = OwnerProofView{store,
                                        Purpose::action,
                                        shown.reason,
                                        "Is it you?",
                                        std::nullopt,
                                        std::nullopt,
                                        shown.subtitle,
                                        false,
                                        [passed, request, shown] {
                                            // A proof that completes after its sheet went (a finger that passes
                                            // once "Cancel" was pressed) runs nothing: kept, it would run when
                                            // some later sheet closes, a cancelled one included.
                                            std::optional<OwnerAction> showing = request.get();
                                            if (!showing || showing->id != shown.id) return;
                                            passed.set(shown);
                                            request.set(std::nullopt);
                                        },
                                        [store, request] {
                                            store->forgetProof(Purpose::action);
                                            request.set(std::nullopt);
                                        }};
            // Known by the action's id: a new request is a new sheet, with nothing typed.
            return ZStack({withAppearance(proof.padding(28).frame({.width = 420}).background(Fill(Theme::ground)))
                               .onDisappear([passed] {
                                   std::optional<OwnerAction> done = passed.get();
                                   if (!done) return;
                                   // Cleared first: an action that starts another request finds the gate idle.
                                   passed.set(std::nullopt);
                                   if (done->run) done->run();
                               })
                               .id(shown.id.uuidString())});
        });
    }
};

}  // namespace

View OwnerGate::body(View content) const { return GatedContent{std::move(content), pending}; }

}  // namespace vestagon
