#include "Kestrane/advanced/live/DevicesLive.h"

#include <memory>

#include "Kestrane/account/Account.h"
#include "Kestrane/account/FeatureFlags.h"
#include "Kestrane/account/MacName.h"
#include "Kestrane/account/PushSync.h"
#include "Kestrane/account/views/AccountView.h"
#include "Kestrane/advanced/AccountPane.h"
#include "Kestrane/advanced/ChangeRelay.h"
#include "Kestrane/advanced/DevicesPane.h"
#include "Kestrane/alerts/AlertWatch.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/vault/WebVault.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Defaults.h"

namespace vestagon {

using platform::ui::View;

View devicesPane() {
    auto store = KestraneStore::sharedPointer();
    auto watch = AlertWatch::shared();
    // The watch announces nothing itself: a new check-in is worded at once, not at the next minute.
    std::shared_ptr<platform::ObservableObject> checkIns;
    if (watch) checkIns = std::make_shared<ChangeRelay<std::optional<platform::Date>>>(watch->lastCheckIn.publisher());
    DevicesPane::Sources s;
    s.observed = {store.get(), &Account::shared(), &FeatureFlags::shared(), &PushSync::shared(), checkIns.get()};
    // The facts keep the relay alive for as long as the pane's sources live.
    s.facts = [store, watch, checkIns] {
        return DevicesFacts{.macName = macName(),
                            .shortVersion = platform::Bundle::main().shortVersion(),
                            .armed = store->armed.get(),
                            .historyUnlocked = store->historyUnlocked.get(),
                            .lastCheckIn = watch ? watch->lastCheckIn.get() : std::nullopt,
                            .email = Account::shared().email(),
                            .visibleNotices = PushSync::shared().visibleNotices(),
                            .iPhoneTurnOnSoon = iPhoneTurnOnSoon()};
    };
    s.clearNotices = [] { PushSync::shared().clearNotices(); };
    s.serviceURL = [] { return WebVault::shared().serviceURL(); };
    s.accountSheet = [] { return View(AccountView{}); };
    return DevicesPane{s};
}

View accountPane() {
    auto store = KestraneStore::sharedPointer();
    auto account = Account::sharedPointer();
    AccountPane::Sources s;
    s.observed = {store.get(), account.get(), &WebVault::shared()};
    s.facts = [account] {
        auto& vault = WebVault::shared();
        const auto keys = vault.currentKeys();
        return AccountFacts{.email = account->email(),
                            .providerLabel = account->providerLabel(),
                            .deletionPending = account->deletionPending.get(),
                            .vault = {.signedIn = account->isSignedIn(),
                                      .setUp = vault.isSetUp(),
                                      .saving = vault.isSaving(),
                                      .sharedWithOrg = keys && !keys->orgs.empty(),
                                      .setupStarted = vault.setupStarted.get()}};
    };
    s.defaults = platform::Defaults::standardShared();
    s.signOut = [account] { account->signOut(); };
    s.deleteAccount = [account] { return account->deleteAccount(); };
    s.serviceURL = [] { return WebVault::shared().serviceURL(); };
    s.signInSheet = [] { return View(AccountView{}); };
    return AccountPane{s};
}

}  // namespace vestagon
