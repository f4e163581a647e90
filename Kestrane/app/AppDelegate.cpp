#include "Kestrane/app/AppDelegate.h"

#include <cstdio>

#include "Kestrane/app/WindowManager.h"
#include "Kestrane/core/KestraneStore.h"
#include "platform/foundation/Logger.h"
#include "platform/system/SessionNotices.h"

namespace vestagon {

namespace {
platform::Logger& log() {
    static platform::Logger logger("app");
    return logger;
}

bool schemeCharacter(char c, bool first) {
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return alpha;
    return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}
}  // namespace

AppDelegate::AppDelegate(std::shared_ptr<KestraneStore> store, Parts hooks, std::shared_ptr<WindowManager> windows)
    : store_(std::move(store)), hooks_(std::move(hooks)), windows_(std::move(windows)) {}

// ---- Launch ---------------------------------------------------------------------------------------------

void AppDelegate::step(const char* name, const std::function<void()>& run) {
    if (run) {
        run();
        return;
    }
    if (missingLogged_.insert(name).second)
        log().notice("launch: no {} in this build", platform::Public(std::string(name)));
}

void AppDelegate::launch(bool asLoginItem) {
    step("terms refresh", hooks_.refreshTerms);
    // No Dock on Linux: the policy is only recorded, and becomes regular while a window is shown.
    if (windows_) windows_->setActivationPolicy(ActivationPolicy::accessory);
    step("update driver", hooks_.startUpdateDriver);
    step("update gate", hooks_.startUpdateGate);
    step("widget publisher", hooks_.startWidgetPublisher);
    step("push sync", hooks_.startPushSync);
    step("feature flags", hooks_.startFeatureFlags ? std::function<void()>([this] {
             hooks_.startFeatureFlags([backstop = hooks_.applyBackstopFromService] {
                 if (backstop) backstop();
             });
         })
                                                   : std::function<void()>());
    step("crash watcher", hooks_.startCrashWatcher);
    step("alarm engine", hooks_.startAlarmEngine);
    step("schedule", hooks_.startSchedule ? std::function<void()>([this] {
             hooks_.startSchedule([weak = std::weak_ptr<KestraneStore>(store_)](const Occurrence& occurrence) {
                 if (auto store = weak.lock()) store->turnOn(ArmSource::schedule(occurrence));
             });
         })
                                          : std::function<void()>());
    step("unlock log", hooks_.pruneUnlockLog);
    step("idle check-in", hooks_.startIdleCheckIn);
    attachObservers();
    openFirstWindow(asLoginItem);
    // One turn later: everything opened during the launch opened while it was not finished.
    platform::runtime().loop().post([weak = std::weak_ptr<WindowManager>(windows_)] {
        if (auto windows = weak.lock()) windows->launchFinished = true;
        log().notice("launch: finished");
    });
}

void AppDelegate::attachObservers() {
    auto store = store_;
    auto weakWindows = std::weak_ptr<WindowManager>(windows_);
    // 1. The unlock in hand opens (or brings forward) the guarded window.
    store->pendingConfirm.publisher()
        .receiveOnMain()
        .sink([weakWindows](const std::optional<UnlockEvent>& event) {
            if (!event) return;
            if (auto windows = weakWindows.lock()) windows->openConfirm(*event);
        })
        .store(cancellables_);
    // 2. A lock-side signal while the guard is on closes History and What's New.
    if (hooks_.lockSignals) {
        auto weakStore = std::weak_ptr<KestraneStore>(store);
        hooks_.lockSignals()
            .sink([weakStore, weakWindows](const LockSignal& signal) {
                auto s = weakStore.lock();
                auto windows = weakWindows.lock();
                if (!s || !windows || !s->armed.get() || signal == LockSignal::wake) return;
                windows->closeHistory();
                windows->close(WindowKind::whatsNew);
            })
            .store(cancellables_);
    }
    // 3. An owner check opening closes What's New.
    store->ownerChecksOpen.publisher()
        .receiveOnMain()
        .sink([weakWindows](const int& open) {
            if (open <= 0) return;
            if (auto windows = weakWindows.lock()) windows->close(WindowKind::whatsNew);
        })
        .store(cancellables_);
    // 4. Every screen unlock reads the secrets' presence again (once: while the store's unlock monitor runs,
    // its intake reads them), and the account's unreadable items.
    auto session = hooks_.sessionEvents ? hooks_.sessionEvents() : platform::sessionEvents();
    auto unlocks = session.filter(
        [](const platform::SessionEvent& event) { return event.kind == platform::SessionEvent::Kind::unlocked; });
    auto retry = hooks_.retryUnreadableAccount;
    auto weakStore = std::weak_ptr<KestraneStore>(store);
    unlocks.receiveOnMain()
        .sink([weakStore, retry](const platform::SessionEvent&) {
            auto s = weakStore.lock();
            if (s && !s->readsSecretsAtUnlock()) s->refreshSecretStates();
            if (retry) retry();
        })
        .store(cancellables_);
    // 5, 6. A refused turn-on and a request for a secret answer open the main window.
    store->turnOnRefused.publisher()
        .receiveOnMain()
        .sink([weakWindows](const std::optional<std::string>& why) {
            if (!why) return;
            if (auto windows = weakWindows.lock()) windows->openMain();
        })
        .store(cancellables_);
    store->secretAnswerRequested.publisher()
        .receiveOnMain()
        .sink([weakWindows](const bool& requested) {
            if (!requested) return;
            if (auto windows = weakWindows.lock()) windows->openMain();
        })
        .store(cancellables_);
}

void AppDelegate::openFirstWindow(bool asLoginItem) {
    auto defaults = hooks_.defaults ? hooks_.defaults : platform::Defaults::standardShared();
    bool onboarded = defaults->boolForKey("onboarded");
    bool agreed = hooks_.hasAgreedToCurrentTerms && hooks_.hasAgreedToCurrentTerms();
    if (onboarded && agreed && asLoginItem) return;  // a login start stays in the tray
    if (windows_) windows_->openMain();
}

// ---- Quitting -------------------------------------------------------------------------------------------

AppDelegate::TerminateReply AppDelegate::handleQuit(bool fromSystem) {
    auto& store = *store_;
    if (store.armed.get() && !store.quitApproved() && !store.hasPendingUpdateInstall() && !fromSystem) {
        log().notice("quit: refused while the guard is on, the owner proof comes first");
        if (hooks_.openQuitCheck)
            hooks_.openQuitCheck();
        else if (windows_)
            windows_->openQuitCheck();
        return TerminateReply::cancel;
    }
    if (hooks_.endModalWork)
        hooks_.endModalWork();
    else if (windows_)
        windows_->endModalWork();
    if (store.hasCurrentUnlock()) {
        auto weakStore = std::weak_ptr<KestraneStore>(store_);
        answerLater([weakStore]() -> platform::Async<void> {
            if (auto s = weakStore.lock()) {
                auto preparing = s->prepareForQuit();
                co_await preparing;
            }
        });
        return TerminateReply::later;
    }
    if (!store.quitWaitsForReport(fromSystem)) return TerminateReply::now;
    auto wait = hooks_.waitForOutbox;
    answerLater([wait]() -> platform::Async<void> {
        if (wait) {
            auto waiting = wait(outboxWait);
            co_await waiting;
        }
    });
    return TerminateReply::later;
}

platform::Task<void> AppDelegate::willTerminate() {
    platform::runtime().notices().post(platform::application_notice::willTerminate);
    auto wait = hooks_.waitForOutbox;
    return platform::spawn([wait]() -> platform::Async<void> {
        if (!wait) co_return;
        auto waiting = platform::spawn([wait]() -> platform::Async<void> {
            auto outbox = wait(outboxWait);
            co_await outbox;
        });
        auto limited = platform::withTimeLimit(replyFallback, waiting);
        co_await limited;
    });
}

void AppDelegate::answerLater(std::function<platform::Async<void>()> work) {
    *replyPending_ = true;
    auto pending = replyPending_;
    auto terminate = hooks_.terminate;
    auto reply = [pending, terminate] {
        if (!*pending) return;  // the other path replied already
        *pending = false;
        if (terminate) terminate();
    };
    replyTask_ = platform::spawn([work = std::move(work), reply]() -> platform::Async<void> {
        auto working = work();
        co_await working;
        reply();
    });
    fallback_ = platform::spawn([reply]() -> platform::Async<void> {
        auto slept = co_await platform::sleepFor(replyFallback);
        if (slept == platform::SleepResult::completed) reply();
    });
}

// ---- Links, token, reopen -------------------------------------------------------------------------------

std::optional<std::string> AppDelegate::urlScheme(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i)
        if (!schemeCharacter(url[i], i == 0)) return std::nullopt;
    return std::string(url.substr(0, colon));
}

std::optional<std::string> AppDelegate::urlHost(std::string_view url) {
    auto scheme = urlScheme(url);
    if (!scheme) return std::nullopt;
    auto rest = url.substr(scheme->size() + 1);
    if (rest.substr(0, 2) != "//") return std::nullopt;
    rest.remove_prefix(2);
    auto authority = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (auto colon = authority.find(':'); colon != std::string_view::npos) authority = authority.substr(0, colon);
    if (authority.empty()) return std::nullopt;
    return std::string(authority);
}

std::string AppDelegate::tokenText(const platform::Data& token) {
    std::string text;
    char pair[3];
    for (auto byte : token) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(byte));
        text += pair;
    }
    return text;
}

std::size_t AppDelegate::handleURLs(const std::vector<std::string>& urls) {
    // Each distinct action is done once, and at most `linksPerCall` are taken, so that one start or one batch
    // of the bus cannot hold the main thread (and the unlocks behind it). What is left out is said, so that
    // the bus can tell each caller whether its own links were taken.
    std::set<std::string> seen;
    std::vector<const std::string*> taken;
    std::size_t read = 0;
    for (; read < urls.size(); ++read) {
        const auto& url = urls[read];
        auto host = urlHost(url);
        bool action = urlScheme(url) == std::string("vestagon") && host && *host != "signed-in";
        std::string key = action ? "vestagon://" + *host : url;
        if (seen.contains(key)) continue;
        if (taken.size() == linksPerCall) break;
        seen.insert(std::move(key));
        taken.push_back(&url);
    }
    if (read < urls.size()) log().notice("links: {} handed over, the first {} taken", urls.size(), read);
    for (const auto* url : taken) handleURL(*url);
    return read;
}

void AppDelegate::handleURL(const std::string& url) {
    auto scheme = urlScheme(url);
    if (!scheme) return;
    if (!hooks_.callbackScheme.empty() && *scheme == hooks_.callbackScheme) {
        if (hooks_.handleCallback) hooks_.handleCallback(url);
        return;
    }
    if (*scheme != "vestagon") return;
    auto host = urlHost(url);
    if (!host) return;
    if (*host == "signed-in") {
        // A link the account matched but could not keep leaves the owner looking at a browser: the account
        // pane says what went wrong and keeps the link usable again.
        if (hooks_.handleSignInLink)
            hooks_.handleSignInLink(url, [weak = std::weak_ptr<WindowManager>(windows_)] {
                if (auto windows = weak.lock()) windows->openPane(MainPane::account);
            });
    } else if (*host == "open") {
        if (!windows_) return;
        bool mainWasOpen = windows_->mainIsOpen();
        windows_->openMain();
        windows_->offerWhatsNew(false, mainWasOpen);
    } else if (*host == "turn-on") {
        if (store_->armed.get()) return;
        if (windows_) windows_->openTurnOnConfirm();
    } else if (*host == "turn-off") {
        if (windows_) windows_->openMain();
        store_->requestTurnOff();
    } else if (*host == "vault-ready") {
        if (auto refresh = hooks_.refreshVaultKeysNow)
            vaultRefresh_ = platform::spawn([refresh]() -> platform::Async<void> {
                auto refreshing = refresh();
                co_await refreshing;
            });
        if (windows_) windows_->openMain();
    }
}

void AppDelegate::didRegisterForRemoteNotifications(const platform::Data& token) {
    if (hooks_.registerPushToken) hooks_.registerPushToken(tokenText(token));
}

bool AppDelegate::reopen() {
    if (!windows_) return true;
    bool mainWasOpen = windows_->mainIsOpen();
    windows_->openMain();
    windows_->offerWhatsNew(false, mainWasOpen);
    return true;
}

}  // namespace vestagon
