#include "Kestrane/onboarding/AccountOfferView.h"

#include "Kestrane/account/Account.h"
#include "Kestrane/account/views/SignInOptions.h"
#include "Kestrane/alerts/AlertSender.h"
#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/QuietButton.h"
#include "Kestrane/design/Wordmark.h"
#include "Kestrane/onboarding/OnboardingFrame.h"

namespace vestagon {

using namespace platform::ui;

View AccountOfferView::body(ViewContext& ctx) const {
    ctx.observe(*account);
    SignInOptions options;
    options.account = account;
    auto signedInChanged = [alerts = alerts, done = done](const bool&, const bool& after) {
        if (!after) return;
        if (alerts) alerts->setWantsAlerts(true);
        if (done) done();
    };
    return OnboardingFrame::screen(
               VStack(HAlign::leading, 0,
                      {Wordmark{}, Spacer(20), Headline{headline}, View(BodyText{invitation}).padding(Edge::top, 14),
                       Spacer(20), View(options),
                       View(QuietButton{"Not now", std::nullopt, done}).padding(Edge::top, 8)}))
        .onChange<bool>(account->isSignedIn(), signedInChanged);
}

}  // namespace vestagon
