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
#include "Kestrane/extras/IdleCheckIn.h"
#include "Kestrane/extras/LockSignals.h"
#include "Kestrane/extras/TurnOnSchedule.h"
#include "Kestrane/extras/UnlockLog.h"
#include "Kestrane/vault/WebVault.h"

namespace vestagon {

platform::Async<void> refreshVaultKeys(std::shared_ptr<WebVault> vault) {
    auto refreshing = vault->refreshKeysNow();
    (void)co_await refreshing;  // the caller goes on either way
}

void addAccountHooks(AppDelegate::Parts& hooks, const HookServices& services) {
    const auto& account = services.account;
    hooks.refreshTerms = [terms = services.terms] {
        (void)platform::spawn([terms]() -> platform::Async<void> {  // runs to its end on its own
            auto refreshing = terms->refresh(true);
            co_await refreshing;
        });
    };
    hooks.startPushSync = [push = services.push] { push->start(); };
    hooks.applyBackstopFromService = [watch = services.watch] {
        if (watch) watch->applyBackstop(true);
    };
    hooks.startFeatureFlags = [flags = services.features](std::function<void()> onChange) {
        flags->onChange = [onChange = std::move(onChange)](const FeatureSet&, const FeatureSet&) {
            if (onChange) onChange();
        };
        flags->start();
    };
    hooks.retryUnreadableAccount = [account] { account->retryUnreadable(); };
    hooks.hasAgreedToCurrentTerms = [terms = services.terms] { return terms->hasAgreedToCurrentTerms(); };
    hooks.handleSignInLink = [account](const std::string& url, std::function<void()> notKept) {
        (void)account->handleSignInLink(url, std::move(notKept));
    };
    hooks.callbackScheme = account->callbackScheme().value_or("");
    // False: no sign-in waits for the link, which then has nothing to do.
    hooks.handleCallback = [account](const std::string& url) { (void)account->handleCallback(url); };
    hooks.refreshVaultKeysNow = [vault = services.vault] { return refreshVaultKeys(vault); };
    // Weakly: the account keeps its hooks for as long as it lives.
    account->hooks.resetVault = [weak = std::weak_ptr<WebVault>(services.vault)] {
        if (auto vault = weak.lock()) vault->reset();
    };
}

void addExtrasHooks(AppDelegate::Parts& hooks, const std::shared_ptr<KestraneStore>& store,
                    const HookServices& services) {
    std::weak_ptr<KestraneStore> weak = store;
    hooks.startAlarmEngine = [weak, alarm = services.alarm, settings = services.alarmSettings] {
        if (auto s = weak.lock()) startAlarmEngine(alarm, s, settings);
    };
    hooks.startSchedule = [schedule = services.schedule](std::function<void(const Occurrence&)> arm) {
        schedule->start(std::move(arm));
    };
    hooks.pruneUnlockLog = [unlockLog = services.unlockLog] { unlockLog->prune(); };
    hooks.startIdleCheckIn = [weak, checkIn = services.checkIn] {
        if (auto s = weak.lock()) startIdleCheckIn(*checkIn, s);
    };
    hooks.lockSignals = [] { return lockSignals(); };
}

void connectWindows(const std::shared_ptr<WindowManager>& windows, PushSync& push, AlarmEngine& alarm) {
    std::weak_ptr<WindowManager> weak = windows;
    push.openUnlocks = [weak] {
        if (auto w = weak.lock()) w->openUnlocks(true);
    };
    alarm.openAlarm = [weak] {
        if (auto w = weak.lock()) w->openAlarm();
    };
    alarm.closeAlarm = [weak] {
        if (auto w = weak.lock()) w->close(WindowKind::alarm);
    };
}

}  // namespace vestagon
