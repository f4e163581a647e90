#include "Kestrane/app/ServiceHooks.h"

#include "Kestrane/account/Account.h"
#include "Kestrane/account/FeatureFlags.h"
#include "Kestrane/account/LiveTerms.h"
#include "Kestrane/account/PushSync.h"
#include "Kestrane/alerts/AlertWatch.h"
#include "Kestrane/app/WindowManager.h"
#include "Kestrane/core/ExtrasLaunch.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/extras/AlarmEngine.h"
#include "Kestrane/extras/LockSignals.h"
#include "Kestrane/extras/TurnOnSchedule.h"
#include "Kestrane/extras/UnlockLog.h"
#include "Kestrane/vault/WebVault.h"

namespace vestagon {

void addAccountHooks(AppDelegate::Hooks& hooks) {
    hooks.refreshTerms = [] {
        auto terms = LiveTerms::sharedPointer();
        (void)platform::spawn([terms]() -> platform::Async<void> {  // runs to its end on its own
            auto refreshing = terms->refresh(true);
            co_await refreshing;
        });
    };
    hooks.startPushSync = [] { PushSync::shared().start(); };
    hooks.applyBackstopFromService = [] {
        if (auto watch = AlertWatch::shared()) watch->applyBackstop(true);
    };
    hooks.startFeatureFlags = [](std::function<void()> onChange) {
        auto& flags = FeatureFlags::shared();
        flags.onChange = [onChange](const FeatureSet&, const FeatureSet&) {
            if (onChange) onChange();
        };
        flags.start();
    };
    hooks.retryUnreadableAccount = [] { Account::shared().retryUnreadable(); };
    hooks.hasAgreedToCurrentTerms = [] { return LiveTerms::shared().hasAgreedToCurrentTerms(); };
    hooks.handleSignInLink = [](const std::string& url) {
        auto& account = Account::shared();
        return account.handleSignInLink(url) && account.linkProblem.get().has_value();
    };
    hooks.callbackScheme = Account::shared().callbackScheme().value_or("");
    // False: no sign-in waits for the link, which then has nothing to do.
    hooks.handleCallback = [](const std::string& url) { (void)Account::shared().handleCallback(url); };
    hooks.refreshVaultKeysNow = []() -> platform::Async<void> {
        auto refreshing = WebVault::shared().refreshKeysNow();
        (void)co_await refreshing;  // the caller waits for the keys; a failed refresh is tried again when due
    };
    Account::shared().hooks.resetVault = [] { WebVault::shared().reset(); };
}

void addExtrasHooks(AppDelegate::Hooks& hooks, const std::shared_ptr<KestraneStore>& store) {
    std::weak_ptr<KestraneStore> weak = store;
    hooks.startAlarmEngine = [weak] {
        if (auto s = weak.lock()) startAlarmEngine(s);
    };
    hooks.startSchedule = [](std::function<void(const Occurrence&)> arm) {
        TurnOnSchedule::shared().start(std::move(arm));
    };
    hooks.pruneUnlockLog = [] { UnlockLog::shared().prune(); };
    hooks.startIdleCheckIn = [weak] {
        if (auto s = weak.lock()) startIdleCheckIn(s);
    };
    hooks.lockSignals = [] { return lockSignals(); };
}

void connectWindows(const std::shared_ptr<WindowManager>& windows) {
    std::weak_ptr<WindowManager> weak = windows;
    PushSync::shared().openUnlocks = [weak] {
        if (auto w = weak.lock()) w->openUnlocks(true);
    };
    auto& alarm = AlarmEngine::shared();
    alarm.openAlarm = [weak] {
        if (auto w = weak.lock()) w->openAlarm();
    };
    alarm.closeAlarm = [weak] {
        if (auto w = weak.lock()) w->close(WindowKind::alarm);
    };
}

}  // namespace vestagon
