#include "Kestrane/views/settings/CantCheckSecretsView.h"

#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/SecondaryButton.h"
#include "Kestrane/design/Wordmark.h"
#include "Kestrane/owner/Biometry.h"
#include "Kestrane/views/settings/CantReadBanner.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;
using Purpose = KestraneStore::OwnerPurpose;

namespace {

/// The Touch ID proof for a new PIN; a pass lets the store start the PIN's replacement.
platform::Async<void> proveForNewPIN(std::shared_ptr<KestraneStore> store, Binding<bool> proving) {
    auto check = store->proveWithFingerprint(Purpose::action, CantCheckSecretsView::newPINReason);
    KestraneStore::ProofOutcome outcome = co_await check;
    if (outcome.kind() == KestraneStore::ProofOutcome::Case::proved) store->checkPINReplacement();
    proving.set(false);
}

constexpr StateKey<bool> kProving{"proving"};
constexpr StateKey<bool> kConfirming{"confirming"};

}  // namespace

View CantCheckSecretsView::body(ViewContext& ctx) const {
    ctx.observe(*store);
    auto proving = ctx.state(kProving, false);
    auto confirming = ctx.state(kConfirming, false);
    const std::string sensor = biometryName();
    const bool newPIN = store->canChooseNewPIN();

    View content;
    if (!confirming.get()) {
        const bool asking = store->askingAgain.get();
        std::vector<View> main{Headline{"Vestagon can't read your PIN right now."},
                               View(BodyText{unreadableHint(store->keychainUnreadable())}).padding(Edge::top, 14)};
        if (newPIN)
            main.push_back(View(BodyText{"If that keeps failing, you can choose a new PIN with " + sensor +
                                         ". Your old PIN will stop working."})
                               .padding(Edge::top, 8));
        main.push_back(Spacer(20));
        main.push_back(PrimaryButton{asking ? "Waiting for your desktop" : "Try again", asking,
                                     [s = store] { readSecretsAgainSoon(s); }});
        if (auto still = store->stillCantRead.get())
            main.push_back(Text(*still).font(Theme::captionFont).foregroundColor(Theme::inkSoft).padding(Edge::top, 8));
        if (newPIN)
            main.push_back(View(SecondaryButton{"Choose a new PIN instead", [confirming] { confirming.set(true); }})
                               .padding(Edge::top, 8));
        content = VStack(HAlign::leading, 0, std::move(main));
    } else {
        const bool busy = proving.get();
        View choose = View(SecondaryButton{busy ? "Checking " + sensor : "Choose a new PIN with " + sensor,
                                           [s = store, proving] {
                                               if (proving.get()) return;
                                               proving.set(true);
                                               platform::spawn([s, proving] { return proveForNewPIN(s, proving); });
                                           }})
                          .disabled(busy)
                          .padding(Edge::top, 8);
        content = VStack(HAlign::leading, 0,
                         {Headline{"Choose a new PIN?"},
                          View(BodyText{"Your current PIN will stop working."}).padding(Edge::top, 14), Spacer(20),
                          PrimaryButton{"Back", false, [confirming] { confirming.set(false); }}, choose});
    }
    return VStack(HAlign::leading, 0, {Wordmark{}, Spacer(20), content})
        .padding(28)
        .frame({.width = 460})
        .background(Fill(Theme::ground));
}

}  // namespace vestagon
