#include "Kestrane/views/account/AlertsView.h"

#include "Kestrane/views/account/AlertsLayout.h"
#include "Kestrane/views/account/SignInOptions.h"
#include "Kestrane/views/owner/OwnerGate.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

constexpr StateKey<std::optional<OwnerAction>> kOwnerFor{"ownerFor"};

}  // namespace

View AlertsView::body(ViewContext& ctx) const {
    AppearanceSetting* setting = appearance;
    ctx.observe(*account);
    ctx.observe(*capture);
    if (alerts) ctx.observe(*alerts);
    Binding<std::optional<OwnerAction>> ownerFor = ctx.state(kOwnerFor, std::nullopt);

    // The sender stores what it publishes under "alerts.on".
    auto sender = alerts;
    auto setAlerts = [sender](bool on) {
        if (sender) sender->setWantsAlerts(on);
    };
    auto store = defaults;
    AlertsLayout::Actions actions{[store, setAlerts, ownerFor](bool on) {
        store->setBool("alerts.touched", true);
        if (on)
            setAlerts(true);
        else
            runAsOwner("Turn email alerts off", "To turn email alerts off while Vestagon is on.", ownerFor,
                       [setAlerts] { setAlerts(false); });
    }};

    const auto& session = account->session.get();
    AlertsLayout::State state{session ? std::optional(session->email) : std::nullopt,
                              sender && sender->wantsAlerts.get(), capture->recordVideo()};
    View page = ScrollView(View(AlertsLayout{state, actions, SignInOptions{account, apple}}), true, true)
                    .frame(460, 560)
                    .background(Fill(Theme::ground));
    // A sign-in made while the sheet is up, through its own choices or elsewhere, turns the alerts on.
    return page
        .onChange<bool>(account->isSignedIn(),
                        [setAlerts](const bool&, const bool& signedIn) {
                            if (signedIn) setAlerts(true);
                        })
        .modifier(AppearanceModifier{setting})
        .modifier(OwnerGate{ownerFor});
}

}  // namespace vestagon
