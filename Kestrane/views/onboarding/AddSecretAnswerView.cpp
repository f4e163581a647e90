#include "Kestrane/views/onboarding/AddSecretAnswerView.h"

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/owner/Biometry.h"
#include "Kestrane/owner/KeychainItem.h"
#include "Kestrane/views/onboarding/CantReadAnswerLayout.h"
#include "Kestrane/views/onboarding/OnboardingFrame.h"
#include "Kestrane/views/onboarding/SecretAnswerSetup.h"
#include "Kestrane/views/owner/OwnerProofView.h"

namespace vestagon {

using namespace platform::ui;
using Purpose = KestraneStore::OwnerPurpose;

namespace {

platform::Async<void> proveReplacement(std::shared_ptr<AddSecretAnswerView::Box> box,
                                       std::shared_ptr<KestraneStore> store) {
    auto proving = store->proveWithFingerprint(Purpose::action, "Choose a new secret answer");
    const KestraneStore::ProofOutcome outcome = co_await proving;
    if (outcome.kind() == KestraneStore::ProofOutcome::Case::proved) box->proved = true;
    box->proving = false;
}

}  // namespace

namespace {

constexpr StateKey<std::shared_ptr<AddSecretAnswerView::Box>> kBox{"box"};

}  // namespace

View AddSecretAnswerView::body(ViewContext& ctx) const {
    auto held = ctx.state(kBox, nullptr);
    if (!held.get()) held.set(std::make_shared<Box>());
    std::shared_ptr<Box> box = held.get();
    ctx.observe(*box);
    ctx.observe(*store);
    auto shared = store;

    View screen = [&]() -> View {
        if (box->proved.get()) {
            auto answerSaved = [shared, added = added, replaces = replacing] {
                shared->secretAnswerSaved();
                if (!replaces && added) added();
            };
            return replacing ? SecretAnswerSetup{"Choose a new secret answer",
                                                 "This replaces your old answer. You'll need it with your PIN whenever "
                                                 "the fingerprint reader isn't used.",
                                                 true,
                                                 answerSaved,
                                                 shared,
                                                 answerCalls}
                             : SecretAnswerSetup{"Add a secret answer",
                                                 "You'll need it with your PIN whenever the fingerprint reader isn't "
                                                 "used.",
                                                 false,
                                                 answerSaved,
                                                 shared,
                                                 answerCalls};
        }
        if (!replacing) {
            OwnerProofView proof{shared,
                                 Purpose::action,
                                 "Add a secret answer",
                                 "Add a secret answer",
                                 std::string("Vestagon didn't find a secret answer on this computer. Add one before "
                                             "you "
                                             "next turn Vestagon on. First, show it's you."),
                                 std::nullopt,
                                 "To add your secret answer.",
                                 false,
                                 [box] { box->proved = true; },
                                 nullptr};
            // An unfinished proof of an earlier protected action never counts here.
            return OnboardingFrame::screen(VStack(HAlign::center, 0, {View(proof)})).onAppear([shared] {
                shared->forgetProof(Purpose::action);
            });
        }
        std::optional<platform::OSStatus> status = answerStatus ? answerStatus()
                                                                : keychainItemStatus("guard.answer", "owner");
        CantReadAnswerLayout::State state{box->confirming.get(),
                                          box->proving.get(),
                                          shared->askingAgain.get(),
                                          shared->stillCantRead.get(),
                                          status ? std::optional<int>(static_cast<int>(*status)) : std::nullopt,
                                          biometryName()};
        return CantReadAnswerLayout{state,
                                    {[shared] { platform::spawn([shared] { return shared->readSecretsAgain(); }); },
                                     [box] { box->confirming = true; }, [box] { box->confirming = false; },
                                     [box, shared] {
                                         if (box->proving.get()) return;
                                         box->proving = true;
                                         platform::spawn([box, shared] { return proveReplacement(box, shared); });
                                     }}};
    }();
    return VStack({screen}).onAppear([shared] { shared->refreshSecretStates(); });
}

}  // namespace vestagon
