#pragma once
// The app delegate's hooks and the window openers of the services this build has: the account's launch
// steps and links, the extras' launch steps and lock-side signals, push sync's clicked other-device notices
// and the alarm engine's window. The program calls each once, before the delegate is made; what a service that is not
// in this build would fill stays unset (the delegate logs such a step once).
//
// The services come in as HookServices, read once where the program is put together; tests hand in their
// substitutes. Main actor.
#include <memory>

#include "Kestrane/app/AppDelegate.h"

namespace vestagon {

class Account;
class AlarmEngine;
class AlarmSettings;
class AlertWatch;
class FeatureFlags;
class IdleCheckIn;
class KestraneStore;
class LiveTerms;
class PushSync;
class TurnOnSchedule;
class UnlockLog;
class WebVault;
class WindowManager;

/// The services the hooks reach.
struct HookServices {
    std::shared_ptr<Account> account;
    std::shared_ptr<LiveTerms> terms;
    std::shared_ptr<PushSync> push;
    std::shared_ptr<FeatureFlags> features;
    std::shared_ptr<WebVault> vault;
    /// None: there is no check-in watch, and the service's backstop switch changes nothing.
    std::shared_ptr<AlertWatch> watch;
    std::shared_ptr<TurnOnSchedule> schedule;
    std::shared_ptr<UnlockLog> unlockLog;
    std::shared_ptr<AlarmEngine> alarm;
    std::shared_ptr<AlarmSettings> alarmSettings;
    std::shared_ptr<IdleCheckIn> checkIn;
};

/// The terms refresh, push sync, the feature flags (a change applies the check-in watch's backstop as the
/// service switched it), the unreadable account's retry, the terms agreement, the e-mail sign-in link and
/// the sign-in provider's callback scheme with its handler.
/// Refreshes the vault's keys now; a failed refresh is left to the next one due. The vault is taken by value,
/// so that the frame keeps it across the wait.
platform::Async<void> refreshVaultKeys(std::shared_ptr<WebVault> vault);

void addAccountHooks(AppDelegate::Parts& hooks, const HookServices& services);

/// The alarm engine over the store, the turn-on schedule, the unlock log's prune, the idle check-in over
/// the store, and the merged lock-side signals of the session.
void addExtrasHooks(AppDelegate::Parts& hooks, const std::shared_ptr<KestraneStore>& store,
                    const HookServices& services);

/// A clicked other-device notice opens the main window at the unlocks; the alarm engine opens and closes the
/// alarm window. The windows are held weakly. (A clicked update reminder is the updates' own.)
void connectWindows(const std::shared_ptr<WindowManager>& windows, PushSync& push, AlarmEngine& alarm);

}  // namespace vestagon
