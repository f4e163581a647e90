#include "Kestrane/views/advanced/live/DevicesLive.h"

#include <memory>

#include "Kestrane/account/Account.h"
#include "Kestrane/account/ComputerDisplayName.h"
#include "Kestrane/account/FeatureFlags.h"
#include "Kestrane/account/PushSync.h"
#include "Kestrane/alerts/AlertWatch.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/vault/WebVault.h"
#include "Kestrane/views/account/AccountView.h"
#include "Kestrane/views/advanced/AccountPane.h"
#include "Kestrane/views/advanced/ChangeRelay.h"
#include "Kestrane/views/advanced/DevicesPane.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Defaults.h"

namespace vestagon {

using platform::ui::View;

namespace {

View accountSheet(const AdvancedServices& s) {
    return View(
        AccountView{.account = s.account, .liveTerms = s.terms, .defaults = s.defaults, .appearance = s.appearance});
}

}  // namespace

View devicesPane(const AdvancedServices& services) {
    const auto& store = services.store;
    const auto& watch = services.watch;
    const auto& account = services.account;
    const auto& push = services.push;
    // The watch announces nothing itself: a new check-in is worded at once, not at the next minute.
    std::shared_ptr<platform::ObservableObject> checkIns;
    if (watch) checkIns = std::make_shared<ChangeRelay<std::optional<platform::Date>>>(watch->lastCheckIn.publisher());
    DevicesPane::Sources s;
    s.observed = {store.get(), account.get(), services.features.get(), push.get(), checkIns.get()};
    // The facts keep the relay alive for as long as the pane's sources live.
    s.facts = [store, watch, checkIns, account, push] {
        return DevicesFacts{.computerName = computerDisplayName(),
                            .shortVersion = platform::Bundle::main().shortVersion(),
                            .armed = store->armed.get(),
                            .historyUnlocked = store->historyUnlocked.get(),
                            .lastCheckIn = watch ? watch->lastCheckIn.get() : std::nullopt,
                            .email = account->email(),
                            .visibleNotices = push->visibleNotices(),
                            .phoneTurnOnSoon = phoneTurnOnSoon()};
    };
    s.clearNotices = [push] { push->clearNotices(); };
    s.serviceURL = [vault = services.vault] { return vault->serviceURL(); };
    s.accountSheet = [services] { return accountSheet(services); };
    return DevicesPane{s};
}

View accountPane(const AdvancedServices& services) {
    const auto& account = services.account;
    const auto& vault = services.vault;
    AccountPane::Sources s;
    s.observed = {services.store.get(), account.get(), vault.get()};
    s.facts = [account, vault] {
        const auto keys = vault->currentKeys();
        return AccountFacts{.email = account->email(),
                            .providerLabel = account->providerLabel(),
                            .deletionPending = account->deletionPending.get(),
                            .vault = {.signedIn = account->isSignedIn(),
                                      .setUp = vault->isSetUp(),
                                      .saving = vault->isSaving(),
                                      .sharedWithOrg = keys && !keys->orgs.empty(),
                                      .setupStarted = vault->setupStarted.get()}};
    };
    s.defaults = services.defaults;
    s.signOut = [account] { account->signOut(); };
    s.deleteAccount = [account] { return account->deleteAccount(); };
    s.serviceURL = [vault] { return vault->serviceURL(); };
    s.signInSheet = [services] { return accountSheet(services); };
    return AccountPane{s};
}

}  // namespace vestagon
