#pragma once
// The application's delegate: the launch work (every long-lived service started in a fixed order, the store
// bound to the windows that open by themselves, the first window), the answer to quit requests, the links of
// the "vestagon" scheme, the push token and a reopen.
//
// What other subsystems build comes in through `Parts`, filled in main.cpp: a launch service, a link
// handler, a question. A hook left unset does nothing (a launch step that is missing is logged once).
// While the guard is on an ordinary quit is refused (the quit check asks for the owner proof); the system's
// own quits and update installs go through, and a quit with reports still on their way replies only when the
// store has finished or after at most 10 s. Main actor only; links are never logged.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrane/extras/LockSignal.h"
#include "Kestrane/extras/Occurrence.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Defaults.h"
#include "platform/runtime/NoticeCenter.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"
#include "platform/system/SessionEvent.h"

namespace vestagon {

class KestraneStore;
class WindowManager;

class AppDelegate {
public:
    enum class TerminateReply { cancel, now, later };

    struct Parts {
        // ---- Quitting -----------------------------------------------------------------------------------
        /// Opens the quit check (the owner proof for quitting).
        std::function<void()> openQuitCheck = {};
        /// Ends sheets and modal dialogs (never closes a window) before the application goes.
        std::function<void()> endModalWork = {};
        /// Gives the check-in watch up to `seconds` to empty its outbox (none: nothing to wait for).
        std::function<platform::Async<void>(double seconds)> waitForOutbox = {};
        /// Lets a quit answered `later` go on.
        std::function<void()> terminate = {};

        // ---- Launch services, in the order they start ---------------------------------------------------
        /// Fetches the service's terms at once (force), without being waited for.
        std::function<void()> refreshTerms = {};
        std::function<void()> startUpdateDriver = {};
        std::function<void()> startUpdateGate = {};
        std::function<void()> startWidgetPublisher = {};
        std::function<void()> startPushSync = {};
        /// Applies the backstop switch as switched by the service (the feature flags' change hook).
        std::function<void()> applyBackstopFromService = {};
        /// Starts the feature flags with their change hook.
        std::function<void(std::function<void()> onChange)> startFeatureFlags = {};
        std::function<void()> startCrashWatcher = {};
        std::function<void()> startAlarmEngine = {};
        /// Starts the weekly schedule with its arm handler.
        std::function<void(std::function<void(const Occurrence&)> arm)> startSchedule = {};
        std::function<void()> pruneUnlockLog = {};
        /// Gives the idle check-in the store and reschedules it.
        std::function<void()> startIdleCheckIn = {};

        // ---- What the observers and the first window read ----------------------------------------------
        /// The merged lock-side signals (screen locked, user switched out, screens asleep, sleep, power-off).
        std::function<platform::Publisher<LockSignal>()> lockSignals = {};
        /// Reads the account's keychain items again after an earlier failed read.
        std::function<void()> retryUnreadableAccount = {};
        /// The stored agreed terms version is the newest known one. None: not agreed.
        std::function<bool()> hasAgreedToCurrentTerms = {};
        /// logind's typed session events, where each screen unlock arrives (none: platform::sessionEvents()).
        std::function<platform::Publisher<platform::SessionEvent>()> sessionEvents = {};
        /// The standard defaults ("onboarded"); none: the standard store.
        std::shared_ptr<platform::Defaults> defaults = {};

        // ---- Links and tokens ---------------------------------------------------------------------------
        /// Completes an e-mail sign-in with the whole "signed-in" link; calls its second argument when the owner
        /// must look at the account (the link matched but its sign-in could not be kept, and the account view
        /// says why), which may come after the keychain answered.
        std::function<void(const std::string& url, std::function<void()> notKept)> handleSignInLink = {};
        /// The sign-in provider's callback scheme (its links go whole to handleCallback); empty: none.
        std::string callbackScheme = {};
        std::function<void(const std::string& url)> handleCallback = {};
        /// Fetches the vault keys at once (the browser is back from the vault's set-up).
        std::function<platform::Async<void>()> refreshVaultKeysNow = {};
        /// Stores the push token text and registers it (not forced).
        std::function<void(const std::string& token)> registerPushToken = {};
    };

    AppDelegate(std::shared_ptr<KestraneStore> store, Parts hooks, std::shared_ptr<WindowManager> windows = nullptr);

    // ---- Launch ---------------------------------------------------------------------------------------
    /// The launch work; `asLoginItem` says the desktop started the program at login.
    void launch(bool asLoginItem);

    // ---- Quitting -------------------------------------------------------------------------------------
    /// The decision for one quit request; `fromSystem` says whether the system itself asked.
    TerminateReply handleQuit(bool fromSystem);
    bool quitReplyPending() const { return *replyPending_; }
    /// The event loop has ended and the program is about to go: posts the will-terminate notice on the
    /// runtime's centre (the check-in watch queues its quit check-in and sends what waits), then gives the
    /// outbox up to `outboxWait` to see its newest check-in out; `replyFallback` bounds the wait in any case.
    /// Turn the loop until the task has finished, then let the runtime go: a check-in still on its way then
    /// stays in the background session's journal, which the next start sends.
    platform::Task<void> willTerminate();

    /// How long a quit answered `later` waits at most before it goes on.
    static constexpr double replyFallback = 10.0;
    /// How long the check-in watch gets to empty its outbox.
    static constexpr double outboxWait = 5.0;
    /// The most distinct links one start or one batch of the bus may have handled.
    static constexpr std::size_t linksPerCall = 16;

    // ---- Links, token, reopen -------------------------------------------------------------------------
    /// The links of one start or one batch of the bus. The same action twice is done once ("open" and
    /// "open?x" are one open), and at most `linksPerCall` distinct links are taken. Returns how many links,
    /// from the first, were taken (a repeat of one taken counts as taken); the rest were left out.
    std::size_t handleURLs(const std::vector<std::string>& urls);
    void didRegisterForRemoteNotifications(const platform::Data& token);
    /// Brings the main window forward and offers What's New; always true.
    bool reopen();

    /// The scheme of a URL as written (no case change); none when it has none.
    static std::optional<std::string> urlScheme(std::string_view url);
    /// The host of a URL as written ("vestagon://open?x" gives "open"); none without "//" or with an empty host.
    static std::optional<std::string> urlHost(std::string_view url);
    /// Each byte as two lower-case hexadecimal digits.
    static std::string tokenText(const platform::Data& token);

private:
    void answerLater(std::function<platform::Async<void>()> work);
    void handleURL(const std::string& url);
    void attachObservers();
    void openFirstWindow(bool asLoginItem);
    /// Runs a launch step, or logs once that this build has none.
    void step(const char* name, const std::function<void()>& run);

    std::shared_ptr<KestraneStore> store_ = {};
    Parts hooks_;
    std::shared_ptr<WindowManager> windows_ = {};
    // Shared with the reply task and the fallback, so that exactly one of them replies.
    std::shared_ptr<bool> replyPending_ = std::make_shared<bool>(false);
    platform::Task<void> replyTask_;
    platform::Task<void> fallback_;
    platform::Task<void> vaultRefresh_;
    platform::CancellableSet cancellables_;
    std::set<std::string> missingLogged_;
};

}  // namespace vestagon
