#pragma once
// When the program asks for the web vault offer: each time the account becomes signed in, and at launch
// when it already is. The vault's keys are fetched first, so that an owner whose vault was set up elsewhere
// is not invited. Whether the offer is made (once, to a signed-in owner without a vault) stays the offer's
// own rule (VaultOfferView::shouldOffer). Main actor only.
#include <functional>
#include <memory>

#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"

namespace vestagon {

struct VaultInvitation {
    /// Whether the account is signed in, current value first.
    platform::Publisher<bool> signedIn;
    /// Fetches the vault's keys; the offer is asked for once it has ended, however it ended.
    std::function<platform::Async<void>()> refreshKeys = {};
    /// Asks for the offer (WindowManager::offerVault).
    std::function<void()> offer = {};
};

/// Follows `invitation` for as long as the subscription is kept.
[[nodiscard]] platform::AnyCancellable inviteToVault(VaultInvitation invitation);

}  // namespace vestagon
