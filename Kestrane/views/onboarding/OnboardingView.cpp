#include "Kestrane/views/onboarding/OnboardingView.h"

#include "Kestrane/account/Account.h"
#include "Kestrane/alerts/AlertSender.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/views/onboarding/AccountOfferView.h"
#include "Kestrane/views/onboarding/OnboardingIntroLayout.h"
#include "Kestrane/views/onboarding/PinStepLayout.h"
#include "Kestrane/views/onboarding/SecretAnswerSetup.h"
#include "Kestrane/views/onboarding/TryItView.h"

namespace vestagon {

using namespace platform::ui;
using Step = OnboardingFlow::Step;

namespace {

platform::Async<std::optional<std::string>> enterPIN(std::shared_ptr<OnboardingFlow> flow, std::string pin) {
    std::optional<std::string> reply = flow->pinEntered(pin);
    platform::secureWipe(pin);
    co_return reply;
}

constexpr StateKey<std::shared_ptr<OnboardingFlow>> kFlow{"flow"};

}  // namespace

View OnboardingView::body(ViewContext& ctx) const {
    auto held = ctx.state(kFlow, nullptr);
    if (!held.get()) {
        auto signedIn = [account = account] { return account && account->isSignedIn(); };
        held.set(OnboardingFlow::make(resumes, done, {store, signedIn, devices, settingsPages}));
    }
    std::shared_ptr<OnboardingFlow> flow = held.get();
    ctx.observe(*flow);
    ctx.observe(*store);

    View content = [&]() -> View {
        switch (flow->step.get()) {
            case Step::intro:
            case Step::cameraDenied:
                return OnboardingIntroLayout{
                    {flow->step.get() == Step::cameraDenied},
                    {[flow] { flow->askForCamera(); }, [flow] { flow->continueWithoutCamera(); }}};
            case Step::choosePIN:
            case Step::differentFromPhone:
                return PinStepLayout{{flow->step.get() == Step::differentFromPhone, flow->hasFirstPIN(),
                                      flow->problem.get(), flow->saving.get()},
                                     {[flow](std::string pin) { return enterPIN(flow, std::move(pin)); },
                                      [flow] { platform::spawn([flow] { return flow->savePIN(); }); },
                                      [flow] { flow->chooseAnotherPIN(); }}};
            case Step::secretAnswer:
                return SecretAnswerSetup{"Choose a secret question",
                                         "You'll need this if the fingerprint reader isn't used, along with your PIN.",
                                         store->replacingUnreadablePIN.get(),
                                         [flow] { flow->secretAnswerSaved(); },
                                         store,
                                         answerCalls};
            case Step::checkFingerprint: return FingerprintCheckView([flow] { flow->fingerprintChecked(); }, enrol);
            case Step::account: return AccountOfferView{[flow] { flow->accountOffered(); }, account, alerts};
            case Step::tryIt:
                return TryItView{[flow] { flow->finish(); }, store,       devices, store->camera(), openMain,
                                 mainScreenVisibleHeight,    tryItMonitor};
        }
        return EmptyView();
    }();
    // Each step is a view of its own: a step shown anew starts with fresh state.
    return VStack({content.id("step" + std::to_string(static_cast<int>(flow->step.get())))})
        .onAppear([store = store] { store->startOnboardingIfNeeded(); })
        .onDisappear([store = store, flow] {
            flow->forgetPINs();
            store->endOnboarding();
        });
}

}  // namespace vestagon
