#pragma once
// The web vault offer bound to the shared vault client: made by the window manager's offer window after
// shouldOffer() said yes, it marks "vault.offered" as soon as it is on screen, so that it is offered at most
// once per defaults store whatever the owner does. "Set up my vault" asks for the set-up address and opens
// it in the browser without an owner proof (the vault page asks for one); the sheet closes when the browser
// opened and otherwise shows the sentence. Main actor.
#include <functional>
#include <memory>

#include "Kestrane/account/Account.h"
#include "Kestrane/vault/WebVault.h"
#include "platform/foundation/Defaults.h"
#include "platform/ui/View.h"

namespace vestagon {

struct VaultOfferView {
    std::function<void()> close;
    std::shared_ptr<WebVault> vault;
    /// Where "vault.offered" is written.
    std::shared_ptr<platform::Defaults> defaults;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;

    static constexpr const char* offeredKey = "vault.offered";

    /// Not offered yet in `defaults`, `account` signed in and `vault` not set up.
    static bool shouldOffer(const platform::Defaults& defaults, const Account& account, const WebVault& vault);
};

}  // namespace vestagon
