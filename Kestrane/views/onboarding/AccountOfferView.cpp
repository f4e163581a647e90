#include "Kestrane/views/onboarding/AccountOfferView.h"

#include "Kestrane/account/Account.h"
#include "Kestrane/alerts/AlertSender.h"
#include "Kestrane/views/account/SignInOptions.h"
#include "Kestrane/views/onboarding/AccountOfferLayout.h"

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
    return View(AccountOfferLayout{View(options), done}).onChange<bool>(account->isSignedIn(), signedInChanged);
}

}  // namespace vestagon
