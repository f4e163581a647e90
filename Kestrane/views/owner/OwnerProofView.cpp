#include "Kestrane/views/owner/OwnerProofView.h"

#include "Kestrane/owner/Biometry.h"
#include "Kestrane/views/owner/FingerprintStep.h"
#include "Kestrane/views/owner/PinField.h"
#include "Kestrane/views/owner/ProofMethods.h"
#include "Kestrane/views/owner/SecretAnswerStep.h"

namespace vestagon {

using namespace platform::ui;
using platform::Async;
using Outcome = KestraneStore::ProofOutcome;

namespace {

/// The answer a PIN field or the answer step expects for a store outcome: none to go on, or the sentence.
std::optional<std::string> stepAnswer(const Outcome& outcome, const std::function<void()>& proved) {
    switch (outcome.kind()) {
        case Outcome::Case::goOn: return std::nullopt;
        case Outcome::Case::proved:
            if (proved) proved();
            return std::nullopt;
        case Outcome::Case::sentence: return outcome.text();
    }
    return std::nullopt;
}

constexpr StateKey<bool> kChecking{"checking"};
constexpr StateKey<std::shared_ptr<platform::AnyCancellable>> kOwnerCheck{"owner-check"};

}  // namespace

View OwnerProofView::body(ViewContext& ctx) const {
    ctx.observe(*store);
    Binding<bool> checking = ctx.state(kChecking, false);
    auto shared = store;
    auto forPurpose = purpose;

    auto runFingerprint = [checking, shared, forPurpose, prompt = reason, done = proved] {
        // A second press, or the automatic start during a prompt, opens no second prompt.
        if (checking.get()) return;
        checking.set(true);
        platform::spawn([checking, shared, forPurpose, prompt, done]() -> Async<void> {
            auto check = shared->proveWithFingerprint(forPurpose, prompt);
            Outcome outcome = co_await check;
            checking.set(false);
            if (outcome.kind() == Outcome::Case::proved && done) done();
        });
    };

    // The PIN and the answer go to the store; its sentence, if any, goes back to the step.
    using Prove = Async<Outcome> (KestraneStore::*)(std::string, KestraneStore::OwnerPurpose);
    auto submitTo = [shared, forPurpose, done = proved](Prove prove) {
        return [shared, forPurpose, done, prove](std::string typed) -> Async<std::optional<std::string>> {
            auto check = ((*shared).*prove)(std::move(typed), forPurpose);
            Outcome outcome = co_await check;
            co_return stepAnswer(outcome, done);
        };
    };

    View step = EmptyView();
    switch (store->proofStep(purpose)) {
        case 0: {
            std::string name = biometryName();
            bool hasAnswer = store->hasSecretAnswer.get();
            bool automatic = autoFingerprint;
            step = View(FingerprintStep{title,
                                        detail.value_or("This takes " + proofMethodsText(*store) +
                                                        ", never your login "
                                                        "password."),
                                        fingerprintTitle.value_or("Use " + name),
                                        hasAnswer ? "Use your PIN and answer" : "Use your PIN", name, checking.get(),
                                        runFingerprint, [shared, forPurpose] { shared->skipFingerprint(forPurpose); },
                                        cancel})
                       .onAppear([automatic, runFingerprint] {
                           if (automatic) runFingerprint();
                       })
                       .id("touch-id");
            break;
        }
        case 1:
            step = View(PinField{"Enter your Vestagon PIN", subtitle, submitTo(&KestraneStore::provePIN), cancel})
                       .id("pin");
            break;
        case 2:
            // The question as the store's reading found it: the keychain is never read while the step draws.
            step = View(SecretAnswerStep{store->secretQuestion.get().value_or("Your secret answer"),
                                         submitTo(&KestraneStore::proveAnswer), cancel})
                       .id("answer");
            break;
        default: break;  // complete: the caller closes the view in `proved`
    }

    // The view counts as an owner check from its appearance until it goes.
    auto check = ctx.state(kOwnerCheck, std::make_shared<platform::AnyCancellable>()).get();
    return ZStack({step})
        .onAppear([shared, check] {
            *check = shared->openOwnerCheck();
            shared->refreshSecretStates();
        })
        .onDisappear([check] { check->cancel(); });
}

}  // namespace vestagon
