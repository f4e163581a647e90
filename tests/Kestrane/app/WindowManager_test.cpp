// The window manager over recording windows: one window per kind, the close rules of each kind, the
// activation policy, the view-mode switch and the quiet moments for What's New.
#include "Kestrane/app/WindowManager.h"

#include <gtest/gtest.h>

#include "tests/support/FakeWindows.h"
#include "tests/support/StoreTestBed.h"

using vestagon::ActivationPolicy;
using vestagon::MainPane;
using vestagon::ViewMode;
using vestagon::WindowKind;
using vestagon::WindowManager;
namespace ui = platform::ui;

namespace {

class WindowManagerTest : public testsupport::StoreTestBed {
protected:
    testsupport::TempDir prefs;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(prefs / "standard.json");
    testsupport::FakeWindows windows;
    bool homeReady = true;
    bool screenLocked = false;
    int terminations = 0;
    std::optional<WindowManager::WhatsNewSheet> sheet = WindowManager::WhatsNewSheet{
        .version = "2.0", .root = [](auto, auto) { return ui::EmptyView(); }};
    std::vector<bool> whatsNewAsked;
    std::vector<MainPane> advancedPanes;
    // The actions the last quit check and turn-on confirmation were made with.
    WindowManager::Action proceed, cancel, turnOn, useSimpleView;
    std::vector<platform::UUID> confirmed;
    std::shared_ptr<WindowManager> wm;

    WindowManager::Makers makers() {
        auto empty = [] { return ui::EmptyView(); };
        return {
            .settings = empty,
            .advanced =
                [this](MainPane pane, WindowManager::Action simple) {
                    advancedPanes.push_back(pane);
                    useSimpleView = simple;
                    return ui::EmptyView();
                },
            .history = empty,
            .confirm =
                [this](const std::shared_ptr<vestagon::KestraneStore>&, const vestagon::UnlockEvent& e,
                       WindowManager::Action) {
                    confirmed.push_back(e.id);
                    return ui::EmptyView();
                },
            .alarm = empty,
            .quitCheck =
                [this](bool, WindowManager::Action go, WindowManager::Action stop) {
                    proceed = go;
                    cancel = stop;
                    return ui::EmptyView();
                },
            .updateRequired = empty,
            .report = [](const auto& show) { show([](auto) { return ui::EmptyView(); }); },
            .whatsNew =
                [this](bool forced) {
                    whatsNewAsked.push_back(forced);
                    return sheet;
                },
            .turnOnConfirm =
                [this](WindowManager::Action on, WindowManager::Action) {
                    turnOn = on;
                    return ui::EmptyView();
                },
            .shouldOfferVault = [] { return true; },
            .vaultOffer = [](WindowManager::Action) { return ui::EmptyView(); },
        };
    }

    void make(bool armed = false) {
        freshInstall();  // each make starts from a fresh install
        if (armed)
            armedStore();
        else
            launchStore();
        wm = std::make_shared<WindowManager>(store, defaults, windows.maker(), makers(),
                                             WindowManager::Questions{
                                                 .homeReady = [this] { return homeReady; },
                                                 .screenLocked = [this] { return screenLocked; },
                                                 .terminate = [this] { ++terminations; },
                                             });
        wm->launchFinished = true;
    }
    /// Builds the root of a window, as the host does when it shows it.
    static void build(testsupport::FakeWindow* window) { (void)window->spec.root(); }
};

TEST_F(WindowManagerTest, OneWindowPerKindIsBroughtForwardAndTheAlarmRefusesThePersonsClose) {
    make();
    wm->openAlarm();
    wm->openAlarm();
    ASSERT_EQ(windows.made.size(), 1u);
    auto* alarm = windows.last();
    EXPECT_EQ(alarm->spec.title, "Turn the alarm off");
    EXPECT_EQ(alarm->presented, 2);
    EXPECT_TRUE(alarm->floating);
    EXPECT_TRUE(alarm->closeButtonHidden);
    EXPECT_FALSE(alarm->userClose());
    EXPECT_TRUE(wm->isOpen(WindowKind::alarm));
    wm->close(WindowKind::alarm);  // the alarm engine's close from code goes ahead
    EXPECT_TRUE(alarm->closed);
    EXPECT_FALSE(wm->isOpen(WindowKind::alarm));
    wm->openUpdateRequired();
    EXPECT_FALSE(windows.last()->userClose());
    EXPECT_EQ(windows.last()->spec.title, "Update Vestagon");
}

TEST_F(WindowManagerTest, TheOpenGuardedWindowIsHandedTheNewerUnlockAndItsCloseButtonEndsTheOneInHand) {
    make(true);
    unlockInHand();
    wm->openConfirm(*store->pendingConfirm.get());
    auto* window = windows.last();
    build(window);
    auto second = unlockInHand();  // the store has ended the first unlock
    wm->openConfirm(*store->pendingConfirm.get());
    // The same window, brought forward: what the owner pressed in it while the photo was taken stays.
    ASSERT_EQ(windows.made.size(), 1u);
    EXPECT_FALSE(window->closed);
    EXPECT_EQ(window->presented, 2);
    build(window);
    ASSERT_EQ(confirmed.size(), 2u);
    EXPECT_EQ(confirmed.back(), second);
    EXPECT_EQ(store->unlockInHand(), second);
    EXPECT_TRUE(window->floating);
    EXPECT_EQ(window->spec.title, "Vestagon");
    // The close button reports the unlock in hand as unconfirmed at once.
    EXPECT_TRUE(window->userClose());
    EXPECT_FALSE(store->hasCurrentUnlock());
    EXPECT_FALSE(store->pendingConfirm.get().has_value());
    EXPECT_FALSE(wm->isOpen(WindowKind::confirm));
}

TEST_F(WindowManagerTest, TheProgramStaysRegularUntilItsLastWindowHasClosed) {
    make();
    EXPECT_EQ(wm->activationPolicy(), ActivationPolicy::accessory);
    wm->openReport();
    wm->openTurnOnConfirm();
    auto* report = windows.made[0].get();
    auto* confirm = windows.made[1].get();
    EXPECT_EQ(wm->activationPolicy(), ActivationPolicy::regular);
    confirm->userClose();  // it was key: the other becomes key one turn later
    report->key = false;
    rt.runUntilIdle();
    EXPECT_EQ(wm->activationPolicy(), ActivationPolicy::regular);
    EXPECT_TRUE(report->key);
    report->userClose();
    EXPECT_EQ(wm->activationPolicy(), ActivationPolicy::regular);  // not before the next turn
    rt.runUntilIdle();
    EXPECT_EQ(wm->activationPolicy(), ActivationPolicy::accessory);
}

TEST_F(WindowManagerTest, AClosedWindowHandsTheFocusOnWhenItHadItOrWhenNoneOfOursHasIt) {
    make();
    wm->openReport();
    wm->openTurnOnConfirm();
    wm->openAlarm();
    auto* report = windows.made[0].get();
    auto* confirm = windows.made[1].get();
    auto* alarm = windows.made[2].get();
    // The focus is elsewhere on the desktop: a window of ours that closes without it still hands it on.
    for (auto* w : {report, confirm, alarm}) w->key = false;
    confirm->userClose();
    rt.runUntilIdle();
    EXPECT_TRUE(report->key || alarm->key);
    // Another of ours has the focus: it keeps it.
    report->key = false;
    alarm->key = true;
    wm->openTurnOnConfirm();
    auto* again = windows.last();
    again->key = false;
    alarm->key = true;
    again->userClose();
    rt.runUntilIdle();
    EXPECT_TRUE(alarm->key);
    EXPECT_FALSE(report->key);
}

TEST_F(WindowManagerTest, MainWindowsFollowTheViewModeAndTheLastOfTwoQuickSwitchesWins) {
    make();
    wm->openMain();  // no stored mode: the advanced window on the dashboard
    ASSERT_TRUE(wm->isOpen(WindowKind::main));
    auto* advanced = windows.last();
    build(advanced);
    EXPECT_EQ(advancedPanes, std::vector<MainPane>{MainPane::dashboard});
    EXPECT_EQ(advanced->spec.frameAutosaveName, "Main");
    EXPECT_TRUE(advanced->spec.resizable);
    wm->setViewMode(ViewMode::simple);
    wm->setViewMode(ViewMode::advanced);
    rt.runUntilIdle();
    EXPECT_TRUE(wm->isOpen(WindowKind::main));
    EXPECT_FALSE(wm->isOpen(WindowKind::settings));
    EXPECT_FALSE(advanced->closed);
    // The advanced window's own switch to the simple view: its sheet ends, it closes, the history is hidden.
    testsupport::writable(store->historyUnlocked) = true;
    advanced->sheetOpen = true;
    useSimpleView();
    rt.runUntilIdle();
    EXPECT_EQ(defaults->stringForKey("ui.viewMode"), "simple");
    EXPECT_EQ(advanced->sheetsEnded, 1);
    EXPECT_TRUE(advanced->closed);
    EXPECT_FALSE(store->historyUnlocked.get());
    EXPECT_TRUE(wm->isOpen(WindowKind::settings));
    EXPECT_FALSE(wm->isOpen(WindowKind::main));
    // In the simple view the unlocks are the history window, opened once.
    wm->openUnlocks(true);
    wm->openPane(MainPane::unlocks);
    EXPECT_EQ(windows.titled("Unlocks").size(), 1u);
    EXPECT_EQ(windows.titled("Unlocks").front()->presented, 2);
}

TEST_F(WindowManagerTest, TheAdvancedWindowOpenAtAPaneIsAskedForItInsteadOfMadeAgain) {
    make();
    std::vector<std::string> panes;
    auto token = platform::runtime().notices().addObserver(vestagon::mainPaneRequestedNotice,
                                                           [&](const platform::Notice& n) {
                                                               if (auto p = vestagon::requestedMainPane(n))
                                                                   panes.emplace_back(vestagon::text(*p));
                                                           });
    wm->openUnlocks(true);
    build(windows.last());
    wm->openPane(MainPane::settings);
    EXPECT_EQ(windows.made.size(), 1u);
    EXPECT_EQ(advancedPanes, std::vector<MainPane>{MainPane::unlocks});
    EXPECT_EQ(panes, std::vector<std::string>{"settings"});
}

TEST_F(WindowManagerTest, OnlyTheLatestDeclineRunsAndAnInstallRunsNoDecline) {
    make();
    std::vector<std::string> ran;
    wm->openUpdateCheck([&] { ran.push_back("install 1"); }, [&] { ran.push_back("declined 1"); });
    build(windows.last());
    wm->openUpdateCheck([&] { ran.push_back("install 2"); }, [&] { ran.push_back("declined 2"); });
    EXPECT_EQ(windows.titled("Install the update").size(), 1u);
    cancel();
    EXPECT_EQ(ran, std::vector<std::string>{"declined 2"});
    ran.clear();
    wm->openUpdateCheck([&] { ran.push_back("install 3"); }, [&] { ran.push_back("declined 3"); });
    build(windows.last());
    proceed();
    EXPECT_EQ(ran, std::vector<std::string>{"install 3"});
    EXPECT_FALSE(wm->isOpen(WindowKind::updateCheck));
}

TEST_F(WindowManagerTest, ARefusedQuitBesideTheUpdateCheckBringsThatForwardAndTheQuitCheckGoesAheadOnlyWhenProved) {
    make();
    wm->openUpdateCheck([] {}, [] {});
    wm->openQuitCheck();
    EXPECT_FALSE(wm->isOpen(WindowKind::quitCheck));
    EXPECT_EQ(windows.last()->presented, 2);
    wm->close(WindowKind::updateCheck);
    wm->openQuitCheck();
    auto* check = windows.last();
    build(check);
    EXPECT_EQ(check->spec.title, "Vestagon is on");
    EXPECT_TRUE(check->floating);
    proceed();
    EXPECT_TRUE(check->closed);
    EXPECT_EQ(terminations, 1);
}

TEST_F(WindowManagerTest, EndingModalWorkEndsSheetsButNeverClosesTheGuardedWindow) {
    make(true);
    unlockInHand();
    wm->openConfirm(*store->pendingConfirm.get());
    auto* guarded = windows.last();
    guarded->sheetOpen = true;
    wm->endModalWork();
    EXPECT_EQ(guarded->sheetsEnded, 1);
    EXPECT_FALSE(guarded->closed);
    EXPECT_TRUE(store->hasCurrentUnlock());
}

TEST_F(WindowManagerTest, TurnOnConfirmedTwiceArmsOnce) {
    make();
    int armings = 0;
    auto counting = store->armed.publisher().dropFirst().filter([](bool on) { return on; }).sink([&](bool) {
        ++armings;
    });
    wm->openTurnOnConfirm();
    wm->openTurnOnConfirm();
    EXPECT_EQ(windows.titled("Vestagon").size(), 1u);
    build(windows.last());
    auto confirmAction = turnOn;
    confirmAction();
    rt.runUntilIdle();
    confirmAction();
    rt.runUntilIdle();
    EXPECT_TRUE(store->armed.get());
    EXPECT_EQ(armings, 1);
    EXPECT_FALSE(wm->isOpen(WindowKind::turnOnConfirm));
}

TEST_F(WindowManagerTest, WhatsNewIsOfferedOnlyAtAQuietMoment) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool forced;
        bool mainWasOpen;
        bool shown;
    };
    const Case cases[] = {
        {"a quiet moment", [] {}, false, false, true},
        {"the main window was open", [] {}, false, true, false},
        {"forced, the main window was open", [] {}, true, true, true},
        {"home not ready", [this] { homeReady = false; }, true, false, false},
        {"screen locked", [this] { screenLocked = true; }, true, false, false},
        {"launch not finished", [this] { wm->launchFinished = false; }, true, false, false},
        {"a turn-off asked for", [this] { testsupport::writable(store->turnOffRequested) = true; }, true, false, false},
        {"an owner check open", [this] { testsupport::writable(store->ownerChecksOpen) = 1; }, true, false, false},
        {"the quit check open", [this] { wm->openQuitCheck(); }, true, false, false},
        {"update required", [this] { wm->openUpdateRequired(); }, true, false, false},
        {"on, owner not seen",
         [this] {
             store->turnOn(vestagon::ArmSource::owner());
             inFlight().armedThisSitting() = false;
         },
         false, false, false},
        {"on, owner not seen, forced",
         [this] {
             store->turnOn(vestagon::ArmSource::owner());
             inFlight().armedThisSitting() = false;
         },
         true, false, true},
        {"no sheet due", [this] { sheet.reset(); }, false, false, false},
    };
    for (const auto& c : cases) {
        homeReady = true;
        screenLocked = false;
        sheet = WindowManager::WhatsNewSheet{.version = "2.0", .root = [](auto, auto) { return ui::EmptyView(); }};
        make();
        c.arrange();
        wm->offerWhatsNew(c.forced, c.mainWasOpen);
        EXPECT_EQ(wm->isOpen(WindowKind::whatsNew), c.shown) << c.name;
        if (c.shown) {
            EXPECT_TRUE(wm->window(WindowKind::whatsNew)->isVisible()) << c.name;
        }
    }
}

TEST_F(WindowManagerTest, WhatsNewTitlesAndItsGoActionOpenTheMainWindowThenAskForThePlace) {
    make();
    std::function<void(WindowManager::Action)> go;
    bool placeAsked = false;
    sheet = WindowManager::WhatsNewSheet{.isVersion = false, .root = [&](auto g, auto) {
                                             go = g;
                                             return ui::EmptyView();
                                         }};
    wm->offerWhatsNew(false, false);
    auto* news = windows.last();
    EXPECT_EQ(news->spec.title, "New in Vestagon");
    build(news);
    go([&] {
        placeAsked = true;
        EXPECT_TRUE(wm->isOpen(WindowKind::main));  // the main window opens first
    });
    EXPECT_TRUE(placeAsked);
    EXPECT_TRUE(news->closed);
    // A window that asks for the owner closes What's New before it opens.
    sheet->isVersion = true;
    sheet->version = "3.1";
    wm->offerWhatsNew(true, false);
    EXPECT_EQ(windows.last()->spec.title, "What's new in Vestagon 3.1");
    wm->openAlarm();
    EXPECT_FALSE(wm->isOpen(WindowKind::whatsNew));
}

TEST_F(WindowManagerTest, TheVaultOfferWaitsAFewTenthsOfASecond) {
    make();
    wm->offerVault();
    rt.advance(0.3);
    EXPECT_FALSE(wm->isOpen(WindowKind::vaultOffer));
    rt.advance(0.2);
    ASSERT_TRUE(wm->isOpen(WindowKind::vaultOffer));
    EXPECT_EQ(windows.last()->spec.title, "Web vault");
    wm->closeVaultOffer();
    EXPECT_FALSE(wm->isOpen(WindowKind::vaultOffer));
}

TEST_F(WindowManagerTest, AKindWithoutItsMakerOpensNothing) {
    launchStore();
    wm = std::make_shared<WindowManager>(store, defaults, windows.maker(), WindowManager::Makers{},
                                         WindowManager::Questions{});
    wm->openMain();
    wm->openAlarm();
    wm->openReport();
    wm->offerVault();
    rt.advance(1);
    EXPECT_TRUE(windows.made.empty());
}

}  // namespace
