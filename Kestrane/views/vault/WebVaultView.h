#pragma once
// The web vault page bound to the vault client, the account, the store and the capture settings. Settings
// and the advanced window present it as a sheet over the program's objects and learn nothing back; everything it
// changes goes through the vault client.
//
// It keeps the page's view state (the set-up request's `busy` and `problem`, the pending owner proof
// `pinFor`, the join sheet's `joining`, the confirmation's `leaving`, the leave request's `busyOrg` and the
// company section's `companyProblem`), all lost when the sheet closes. Each time it comes on screen while
// signed in it fetches the keys, forced; that task ends with the page. The leave and set-up requests run
// in tasks of their own and finish after the page has gone.
//
// Setting the vault up always asks for the owner proof; leaving an organisation and turning saving off ask
// only while the guard is on; withdrawing a request and turning saving on never ask. Main actor.
#include <memory>

#include "Kestrane/account/Account.h"
#include "Kestrane/capture/CaptureSettings.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/vault/WebVault.h"
#include "platform/ui/View.h"

namespace vestagon {

struct WebVaultView {
    std::shared_ptr<WebVault> vault;
    std::shared_ptr<Account> account;
    std::shared_ptr<KestraneStore> store;
    CaptureSettings* capture = nullptr;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

/// The service's vault page as an address bar shows it without its scheme: host, explicit port, "/vault".
std::string vaultAddress(const platform::URL& serviceURL);

}  // namespace vestagon
