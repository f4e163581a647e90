// The delegate's launch work, its observers, the first window, the links of the "vestagon" scheme, the push
// token and a reopen, over recording windows.
#include <gtest/gtest.h>

#include "Kestrane/app/AppDelegate.h"
#include "Kestrane/app/WindowManager.h"
#include "tests/support/FakeWindows.h"
#include "tests/support/StoreTestBed.h"

using vestagon::AppDelegate;
using vestagon::WindowKind;
using vestagon::WindowManager;
namespace ui = platform::ui;

namespace {

class AppDelegateLaunchTest : public testsupport::StoreTestBed {
protected:
    testsupport::TempDir prefs;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(prefs / "standard.json");
    testsupport::FakeWindows windows;
    platform::Subject<platform::SessionEvent> session;
    platform::Subject<vestagon::LockSignal> lockSignals;
    std::vector<std::string> steps;
    bool agreed = true;
    int whatsNewOffers = 0;
    std::shared_ptr<WindowManager> wm;
    std::unique_ptr<AppDelegate> delegate;

    auto record(std::string name) {
        return [this, name] { steps.push_back(name); };
    }

    AppDelegate::Parts hooks() {
        AppDelegate::Parts h;
        h.refreshTerms = record("terms");
        h.startUpdateDriver = record("update driver");
        h.startUpdateGate = record("update gate");
        h.startWidgetPublisher = record("widget");
        h.startPushSync = record("push");
        h.applyBackstopFromService = record("backstop");
        h.startFeatureFlags = [this](std::function<void()> onChange) {
            steps.push_back("flags");
            onChange();  // the hook is in place before the flags start
        };
        h.startCrashWatcher = record("crash");
        h.startAlarmEngine = record("alarm");
        h.startSchedule = [this](std::function<void(const vestagon::Occurrence&)>) { steps.push_back("schedule"); };
        h.pruneUnlockLog = record("unlock log");
        h.startIdleCheckIn = record("idle");
        h.lockSignals = [this] { return lockSignals.publisher(); };
        h.retryUnreadableAccount = record("account retry");
        h.hasAgreedToCurrentTerms = [this] { return agreed; };
        h.sessionEvents = [this] { return session.publisher(); };
        h.defaults = defaults;
        h.handleSignInLink = [this](const std::string& url, std::function<void()> notKept) {
            steps.push_back("sign-in " + url);
            // As the account answers: once the keychain refused, a turn later.
            if (url.find("unkept") != std::string::npos) platform::runtime().loop().post(std::move(notKept));
        };
        h.callbackScheme = "com.example.callback";
        h.handleCallback = [this](const std::string& url) { steps.push_back("callback " + url); };
        h.refreshVaultKeysNow = [this]() -> platform::Async<void> {
            steps.push_back("vault keys");
            co_return;
        };
        h.registerPushToken = [this](const std::string& token) { steps.push_back("token " + token); };
        return h;
    }

    void make(bool armed = false) {
        freshInstall();  // each make starts from a fresh install
        if (armed)
            armedStore();
        else
            launchStore();
        auto empty = [] { return ui::EmptyView(); };
        WindowManager::Makers makers{
            .settings = empty,
            .advanced = [](vestagon::MainPane, WindowManager::Action) { return ui::EmptyView(); },
            .history = empty,
            .confirm = [](const std::shared_ptr<vestagon::KestraneStore>&, const vestagon::UnlockEvent&,
                          WindowManager::Action) { return ui::EmptyView(); },
            .turnOnConfirm = [](WindowManager::Action, WindowManager::Action) { return ui::EmptyView(); },
        };
        makers.whatsNew = [this](bool) {
            ++whatsNewOffers;
            return std::optional<WindowManager::WhatsNewSheet>();
        };
        wm = std::make_shared<WindowManager>(store, defaults, windows.maker(), makers,
                                             WindowManager::Questions{.homeReady = [] { return true; }});
        delegate = std::make_unique<AppDelegate>(store, hooks(), wm);
    }
};

TEST_F(AppDelegateLaunchTest, ServicesStartInTheirFixedOrderAndTheLaunchFinishesOneTurnLater) {
    (void)defaults->setBool("onboarded", true);
    make();
    delegate->launch(true);
    EXPECT_EQ(steps, (std::vector<std::string>{"terms", "update driver", "update gate", "widget", "push", "flags",
                                               "backstop", "crash", "alarm", "schedule", "unlock log", "idle"}));
    EXPECT_EQ(wm->activationPolicy(), vestagon::ActivationPolicy::accessory);
    EXPECT_FALSE(wm->launchFinished);
    rt.runUntilIdle();
    EXPECT_TRUE(wm->launchFinished);
}

TEST_F(AppDelegateLaunchTest, TheScheduleTurnsTheGuardOnAsTheSchedule) {
    std::function<void(const vestagon::Occurrence&)> arm;
    make();
    auto h = hooks();
    h.startSchedule = [&](std::function<void(const vestagon::Occurrence&)> handler) { arm = handler; };
    AppDelegate d(store, h, wm);
    d.launch(false);
    ASSERT_TRUE(arm);
    arm(vestagon::Occurrence{});
    rt.runUntilIdle();
    EXPECT_TRUE(store->armed.get());
    ASSERT_TRUE(store->armedBy.get().has_value());
    EXPECT_EQ(store->armedBy.get()->kind(), vestagon::ArmSource::Case::schedule);
}

TEST_F(AppDelegateLaunchTest, FirstWindowTable) {
    struct Case {
        const char* name;
        bool onboarded, agreed, loginItem, opens;
    };
    const Case cases[] = {
        {"login start, onboarded, agreed", true, true, true, false},
        {"login start before onboarding", false, true, true, true},
        {"login start, newer terms not agreed", true, false, true, true},
        {"an ordinary start", true, true, false, true},
    };
    for (const auto& c : cases) {
        (void)defaults->setBool("onboarded", c.onboarded);
        agreed = c.agreed;
        windows.made.clear();
        make();
        delegate->launch(c.loginItem);
        EXPECT_EQ(wm->mainIsOpen(), c.opens) << c.name;
    }
}

TEST_F(AppDelegateLaunchTest, ObserversActOnValuesSetBeforeTheyWereAttached) {
    (void)defaults->setBool("onboarded", true);
    make(true);
    unlockInHand();
    testsupport::writable(store->turnOnRefused) = std::string("no PIN");
    delegate->launch(true);                         // a login start: only the observers open windows
    EXPECT_FALSE(wm->isOpen(WindowKind::confirm));  // not before the first turn after the launch work
    rt.runUntilIdle();
    EXPECT_TRUE(wm->isOpen(WindowKind::confirm));
    EXPECT_TRUE(wm->mainIsOpen());
}

TEST_F(AppDelegateLaunchTest, LockSignalsCloseHistoryAndWhatsNewOnlyWhileTheGuardIsOn) {
    (void)defaults->setBool("onboarded", true);
    (void)defaults->setString("ui.viewMode", "simple");
    make();
    delegate->launch(true);
    rt.runUntilIdle();
    wm->openHistory();
    testsupport::writable(store->historyUnlocked) = true;
    lockSignals.send(vestagon::LockSignal::locked);
    EXPECT_TRUE(wm->isOpen(WindowKind::history));  // off: nothing closes
    store->turnOn(vestagon::ArmSource::owner());
    rt.runUntilIdle();
    lockSignals.send(vestagon::LockSignal::wake);
    EXPECT_TRUE(wm->isOpen(WindowKind::history));
    lockSignals.send(vestagon::LockSignal::displaySleep);
    EXPECT_FALSE(wm->isOpen(WindowKind::history));
    EXPECT_FALSE(store->historyUnlocked.get());
}

TEST_F(AppDelegateLaunchTest, EveryScreenUnlockReadsTheSecretsAgainAlsoWhileOff) {
    make();
    delegate->launch(true);
    rt.runUntilIdle();
    items["guard.pin"] = vestagon::KeychainPresence::absent;
    session.send({platform::SessionEvent::Kind::unlocked, ":1.4"});
    rt.runUntilIdle();
    EXPECT_FALSE(store->pinIsSet.get());
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "account retry"), 1);
}

TEST_F(AppDelegateLaunchTest, AScreenUnlockWhileOnReadsEachSecretOnce) {
    make();
    delegate->launch(true);
    store->turnOn(vestagon::ArmSource::owner());
    rt.runUntilIdle();
    ASSERT_TRUE(monitor->isStarted());
    presenceReads.clear();
    // logind's one unlock event reaches both the store's unlock monitor and the delegate.
    monitor->unlock();
    session.send({platform::SessionEvent::Kind::unlocked, ":1.4"});
    rt.runUntilIdle();
    EXPECT_EQ(presenceReads["guard.pin"], 1);
    EXPECT_EQ(presenceReads["guard.answer"], 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "account retry"), 1);
}

TEST_F(AppDelegateLaunchTest, URLHostTable) {
    struct Case {
        const char* name;
        std::vector<std::string> urls;
        bool armed;
        std::vector<std::string> steps;
        bool mainOpen, turnOnConfirm, turnOffRequested;
        int whatsNewOffers;
    };
    const Case cases[] = {
        {"open", {"vestagon://open"}, false, {}, true, false, false, 1},
        {"two opens: one window; the second offer stops at the open window",
         {"vestagon://open", "vestagon://open"},
         false,
         {},
         true,
         false,
         false,
         1},
        {"turn-on while off", {"vestagon://turn-on"}, false, {}, false, true, false, 0},
        {"turn-on while on does nothing", {"vestagon://turn-on"}, true, {}, false, false, false, 0},
        {"turn-off while off", {"vestagon://turn-off"}, false, {}, true, false, true, 0},
        {"vault-ready", {"vestagon://vault-ready"}, false, {"vault keys"}, true, false, false, 0},
        {"signed-in goes whole to the account",
         {"vestagon://signed-in?t=T&s=S"},
         false,
         {"sign-in vestagon://signed-in?t=T&s=S"},
         false,
         false,
         false,
         0},
        {"the callback scheme",
         {"com.example.callback:/oauth?code=1"},
         false,
         {"callback com.example.callback:/oauth?code=1"},
         false,
         false,
         false,
         0},
        {"capital scheme", {"VESTAGON://open"}, false, {}, false, false, false, 0},
        {"capital host", {"vestagon://Open"}, false, {}, false, false, false, 0},
        {"no host", {"vestagon:open", "vestagon:///open"}, false, {}, false, false, false, 0},
        {"unknown host", {"vestagon://settings"}, false, {}, false, false, false, 0},
        {"another scheme", {"https://open"}, false, {}, false, false, false, 0},
        {"not a URL", {"", "::", "open"}, false, {}, false, false, false, 0},
    };
    for (const auto& c : cases) {
        windows.made.clear();
        make(c.armed);
        steps.clear();
        whatsNewOffers = 0;
        wm->launchFinished = true;
        delegate->handleURLs(c.urls);
        rt.runUntilIdle();
        EXPECT_EQ(steps, c.steps) << c.name;
        EXPECT_EQ(wm->mainIsOpen(), c.mainOpen) << c.name;
        EXPECT_EQ(wm->isOpen(WindowKind::turnOnConfirm), c.turnOnConfirm) << c.name;
        EXPECT_EQ(store->turnOffRequested.get(), c.turnOffRequested) << c.name;
        EXPECT_EQ(whatsNewOffers, c.whatsNewOffers) << c.name;
        EXPECT_EQ(windows.made.size(), c.mainOpen || c.turnOnConfirm ? 1u : 0u) << c.name;
    }
}

TEST_F(AppDelegateLaunchTest, OneCallFullOfLinksDoesEachActionOnceAndSaysHowManyOfTheFirstItTook) {
    make();
    wm->launchFinished = true;
    // One "open" is one open, however it is written and however often it comes.
    std::vector<std::string> flood(50'000, "vestagon://open");
    flood.push_back("vestagon://open?again");
    EXPECT_EQ(delegate->handleURLs(flood), flood.size()) << "a repeat of an action done is taken";
    rt.runUntilIdle();
    EXPECT_EQ(windows.made.size(), 1u);
    EXPECT_EQ(windows.last()->presented, 1);
    EXPECT_EQ(whatsNewOffers, 1);

    // Distinct links: the first few are taken, in their order; the same sign-in link twice is one.
    std::vector<std::string> signIns{"vestagon://signed-in?t=T&s=0"};
    for (int i = 0; i < 1000; ++i) signIns.push_back("vestagon://signed-in?t=T&s=" + std::to_string(i));
    // It says where it stopped, so that the callers of the rest can be told they were left out.
    EXPECT_EQ(delegate->handleURLs(signIns), AppDelegate::linksPerCall + 1);
    ASSERT_EQ(steps.size(), AppDelegate::linksPerCall);
    EXPECT_EQ(steps.front(), "sign-in vestagon://signed-in?t=T&s=0");
    EXPECT_EQ(steps.back(), "sign-in vestagon://signed-in?t=T&s=" + std::to_string(AppDelegate::linksPerCall - 1));
}

TEST_F(AppDelegateLaunchTest, ASignInLinkTheAccountCouldNotKeepOpensTheWindowThatSaysWhy) {
    make();
    wm->launchFinished = true;
    delegate->handleURLs({"vestagon://signed-in?t=T&s=S"});
    rt.runUntilIdle();
    EXPECT_TRUE(windows.made.empty()) << "a link kept, or not the account's, opens nothing";
    delegate->handleURLs({"vestagon://signed-in?t=unkept&s=S"});
    rt.runUntilIdle();
    EXPECT_EQ(windows.made.size(), 1u);
}

TEST_F(AppDelegateLaunchTest, TheTokenIsLowerCaseHexAndAReopenBringsTheMainWindowForward) {
    make();
    delegate->didRegisterForRemoteNotifications({0x0A, 0xFF});
    delegate->didRegisterForRemoteNotifications({});
    EXPECT_EQ(steps, (std::vector<std::string>{"token 0aff", "token "}));
    wm->launchFinished = true;
    EXPECT_TRUE(delegate->reopen());
    EXPECT_TRUE(delegate->reopen());
    EXPECT_EQ(windows.made.size(), 1u);
    EXPECT_EQ(windows.last()->presented, 2);
    EXPECT_EQ(whatsNewOffers, 1);  // the second offer is made over a window already open, and stops there
}

TEST_F(AppDelegateLaunchTest, ARefusedQuitOpensTheQuitCheckWindow) {
    make(true);
    bool made = false;
    auto h = hooks();
    wm = std::make_shared<WindowManager>(
        store, defaults, windows.maker(),
        WindowManager::Makers{.quitCheck =
                                  [&](bool, WindowManager::Action, WindowManager::Action) {
                                      made = true;
                                      return ui::EmptyView();
                                  }},
        WindowManager::Questions{});
    AppDelegate d(store, h, wm);
    EXPECT_EQ(d.handleQuit(false), AppDelegate::TerminateReply::cancel);
    EXPECT_TRUE(wm->isOpen(WindowKind::quitCheck));
    EXPECT_EQ(windows.last()->spec.title, "Vestagon is on");
}

}  // namespace
