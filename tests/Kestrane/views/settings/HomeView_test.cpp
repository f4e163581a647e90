// The home view bound to the store and its parts: the words of its rows, the protected edits three ways,
// its reactions (also those that run at first showing), the view switch, its sheets and the login item.
#include <gtest/gtest.h>

#include "Kestrane/extras/IdleCheckIn.h"
#include "Kestrane/views/settings/SilencedAlertView.h"
#include "tests/Kestrane/views/settings/SettingsTest.h"
#include "tests/support/KestraneStoreProbe.h"

namespace {

using namespace platform::ui;
using settingstest::SettingsTest;
using vestagon::DripFeature;
using vestagon::HomeLayout;
using vestagon::HomeView;
using vestagon::WhatsNew;

TEST(HomeViewWordsTest, VaultSilencedAndScheduleWords) {
    struct VaultCase {
        HomeView::VaultFacts facts;
        const char* words;
    };
    const VaultCase vault[] = {
        {{.signedIn = false, .setUp = true, .saving = true}, "Off"},
        {{.signedIn = true, .setUp = true, .saving = true, .sharedWithOrganisation = true}, "On"},
        {{.signedIn = true, .setUp = true, .saving = false}, "Off"},
        {{.signedIn = true, .sharedWithOrganisation = true, .setupStarted = true}, "Shared"},
        {{.signedIn = true, .setupStarted = true}, "Not finished"},
        {{.signedIn = true}, "Not set up"},
    };
    for (const auto& c : vault) EXPECT_EQ(HomeView::vaultWords(c.facts), c.words) << c.words;

    EXPECT_EQ(HomeView::silencedWords(false, true, true), "Off");
    EXPECT_EQ(HomeView::silencedWords(true, false, true), "Off");
    EXPECT_EQ(HomeView::silencedWords(true, true, true), "On, with photo");
    EXPECT_EQ(HomeView::silencedWords(true, true, false), "On");

    EXPECT_EQ(HomeView::scheduleWords(0), "Off");
    EXPECT_EQ(HomeView::scheduleWords(1), "1 time");
    EXPECT_EQ(HomeView::scheduleWords(3), "3 times");
}

class HomeViewTest : public SettingsTest {
protected:
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    /// Presses the button whose whole text is `title` (the check-in segments share words with row details).
    bool pressExactly(const std::string& title) {
        const Node* b = ui->find([&](const Node& n) { return n.kind == NodeKind::button && n.joinedText() == title; });
        if (!b || !b->isEnabled() || !b->as<ButtonData>().action) return false;
        b->as<ButtonData>().action();
        rt.runUntilIdle();
        return true;
    }
    /// Where the list is asked to scroll; none when nowhere.
    std::optional<std::string> scrollTarget() {
        const Node* scroll = ui->find([](const Node& n) { return n.kind == NodeKind::scroll; });
        if (!scroll || !scroll->as<ScrollData>().target) return std::nullopt;
        return scroll->as<ScrollData>().target->get();
    }

    void open() {
        graph = std::make_unique<ViewGraph>([this] { return home(); });
        ui = std::make_unique<Inspector>(*graph);
        ui->root();
        rt.runUntilIdle();
    }
    void simpleMode() { defaults->setString(vestagon::viewModeKey, "simple"); }
    /// How a protected request goes: Touch ID passes, it falls back to the PIN, or the PIN sheet is left.
    enum class Proof { touchID, pin, cancelled };
    /// Starts the store for `proof` (guard on) with Touch ID passing only for the first way.
    void startFor(Proof proof) { startStore(proof == Proof::touchID, false, true); }
    /// Answers the owner proof the request asked for.
    void answer(Proof proof) {
        rt.runUntilIdle();
        if (proof == Proof::touchID) return;
        ASSERT_TRUE(ui->hasSheet());
        Inspector sheet = ui->sheet();
        if (proof == Proof::pin) {
            enter(sheet, "", "123456");
        } else {
            EXPECT_TRUE(sheet.pressShortcut("escape"));
            settle();
        }
    }
};

TEST_F(HomeViewTest, TheListShowsTheServicesValues) {
    startStore(false, true);
    makeBackstop();
    setFeatures({DripFeature::backstop, DripFeature::watched});
    checkIn->setMinutes(15);
    updates->available = std::string("1.2");
    defaults->setString("ui.viewMode", "nonsense");
    open();
    EXPECT_TRUE(ui->hasText("If Vestagon is silenced"));
    EXPECT_TRUE(ui->hasText("Watched files and apps"));
    EXPECT_TRUE(ui->hasText("Not signed in"));
    EXPECT_TRUE(ui->hasText("Check in when you come back"));
    EXPECT_TRUE(ui->button("Install") || ui->button("Check now"));
    // An unreadable view mode reads as advanced.
    const Node* advanced = ui->button("Advanced");
    ASSERT_TRUE(advanced);
    EXPECT_TRUE(advanced->semantics.traits & traitSelected);

    // Both banners below the card.
    items["guard.answer"] = vestagon::KeychainPresence::unknown;
    store->refreshSecretStates();
    testsupport::writable(store->stateNotice) = std::string(
        "Some unlocks in History couldn't be read. A copy is kept on this computer.");
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText("Vestagon can't read your secret answer right now."));
    ASSERT_TRUE(ui->press("OK"));
    rt.runUntilIdle();
    EXPECT_FALSE(store->stateNotice.get());
}

TEST_F(HomeViewTest, ProtectedEditsAskWhileOnAndWriteNothingWhenTheProofIsCancelled) {
    struct Edit {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> act;
        std::function<bool()> done;
        const char* subtitle;
    };
    const Edit edits[] = {
        {"watched items", [this] { setFeatures({DripFeature::watched}); },
         [this] { EXPECT_TRUE(ui->press("Watched files and apps")); },
         [this] { return ui->hasSheet() && ui->sheet().hasText("watch list page"); }, HomeView::watchedSubtitle},
        {"check-in off", [this] { checkIn->setMinutes(15); }, [this] { EXPECT_TRUE(pressExactly("Off")); },
         [this] { return checkIn->minutes.get() == 0; }, HomeView::checkInSubtitle},
        {"start at login off",
         [this] {
             loginEnabled = true;
             defaults->setBool("startAtLogin", true);
         },
         [this] { EXPECT_TRUE(ui->flip(HomeLayout::startAtLoginTitle)); },
         [this] { return !defaults->boolForKey("startAtLogin"); }, HomeView::loginSubtitle},
    };
    for (Proof proof : {Proof::touchID, Proof::pin, Proof::cancelled}) {
        for (const auto& e : edits) {
            SCOPED_TRACE(std::string(e.name) + " " + std::to_string(static_cast<int>(proof)));
            startFor(proof);
            e.arrange();
            open();
            e.act();
            rt.runUntilIdle();
            if (proof != Proof::touchID) {
                ASSERT_TRUE(ui->hasSheet());
                EXPECT_TRUE(ui->sheet().hasText(e.subtitle));
            }
            answer(proof);
            rt.runUntilIdle();
            EXPECT_EQ(e.done(), proof != Proof::cancelled);
            if (proof == Proof::cancelled && std::string(e.name) == "start at login off") {
                EXPECT_EQ(ui->isOn(HomeLayout::startAtLoginTitle), true) << "the switch stays on";
            }
        }
    }
}

TEST_F(HomeViewTest, CheckInOtherThanOffAndSwitchingOnApplyAtOnceWhileOn) {
    startStore(false, false, true);
    checkIn->setMinutes(15);
    open();
    ASSERT_TRUE(pressExactly("5 min"));
    rt.runUntilIdle();
    EXPECT_EQ(checkIn->minutes.get(), 5);
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_TRUE(ui->flip(HomeLayout::startAtLoginTitle));
    rt.runUntilIdle();
    EXPECT_TRUE(defaults->boolForKey("startAtLogin"));
    EXPECT_EQ(loginCalls, std::vector<bool>{true});
    EXPECT_EQ(ui->isOn(HomeLayout::startAtLoginTitle), true);
}

TEST_F(HomeViewTest, AFailedLoginItemWriteReturnsTheSwitchToTheEntrysRealState) {
    startStore(false, false);
    loginWrites = false;
    open();
    EXPECT_TRUE(ui->flip(HomeLayout::startAtLoginTitle));
    rt.runUntilIdle();
    EXPECT_EQ(loginCalls.front(), true);
    EXPECT_FALSE(defaults->boolForKey("startAtLogin"));
    EXPECT_EQ(ui->isOn(HomeLayout::startAtLoginTitle), false);
}

TEST_F(HomeViewTest, TheUpdateRowSaysHowThisCopyIsUpdatedAsTheUpdateCheckAnswers) {
    using platform::ProgramPlace;
    startStore(false, false);
    for (auto [where, words] :
         {std::pair{ProgramPlace::elsewhere, "No updates"}, std::pair{ProgramPlace::prefix, "No updates"},
          std::pair{ProgramPlace::package, "With system updates"}}) {
        place = where;
        open();
        EXPECT_TRUE(ui->hasText(words)) << words;
        EXPECT_FALSE(ui->hasText("Up to date")) << words;
        EXPECT_TRUE(ui->button("Check now")) << words;
    }
}

TEST_F(HomeViewTest, TheBackstopAndPhotoSwitchesAskWhileOnExceptBackstopOn) {
    using S = vestagon::SilencedAlertView;
    for (Proof proof : {Proof::touchID, Proof::pin, Proof::cancelled}) {
        SCOPED_TRACE(static_cast<int>(proof));
        startFor(proof);
        makeBackstop();
        graph = std::make_unique<ViewGraph>([this] { return S{backstop, nullptr, store}; });
        ui = std::make_unique<Inspector>(*graph);
        ui->root();
        EXPECT_TRUE(ui->hasText(S::signInNote));
        // Photo on, photo off, backstop off: each asks.
        for (auto [title, expected] :
             {std::pair{S::photoTitle, true}, std::pair{S::photoTitle, false}, std::pair{S::backstopTitle, false}}) {
            const bool before = std::string(title) == S::photoTitle ? backstop->includesFirstPhoto.get()
                                                                    : backstop->sendsWhenSilenced.get();
            ASSERT_TRUE(ui->flip(title));
            answer(proof);
            rt.runUntilIdle();
            const bool now = std::string(title) == S::photoTitle ? backstop->includesFirstPhoto.get()
                                                                 : backstop->sendsWhenSilenced.get();
            EXPECT_EQ(now, proof == Proof::cancelled ? before : expected) << title;
            if (proof == Proof::cancelled) {
                // Leave the switch as the next step expects.
                if (std::string(title) == S::photoTitle) backstop->setIncludesFirstPhoto(expected);
            }
        }
        // Backstop on never asks; with it off the photo switch is dimmed and locked.
        backstop->setSendsWhenSilenced(false);
        rt.runUntilIdle();
        EXPECT_TRUE(ui->isDisabled(S::photoTitle));
        EXPECT_EQ(ui->isOn(S::photoTitle), false);
        ASSERT_TRUE(ui->flip(S::backstopTitle));
        rt.runUntilIdle();
        EXPECT_FALSE(ui->hasSheet());
        EXPECT_TRUE(backstop->sendsWhenSilenced.get());
    }
}

TEST_F(HomeViewTest, ReactionsCloseTheWatchedSheetOnTurningOnALockAndAFeatureChange) {
    startStore(true, false);  // Touch ID passes: the sheet opens while on too
    setFeatures({DripFeature::watched});
    open();
    auto openWatched = [this] {
        ASSERT_TRUE(ui->press("Watched files and apps"));
        rt.runUntilIdle();
        ASSERT_TRUE(ui->hasSheet());
    };
    openWatched();
    testsupport::writable(store->armed) = true;
    rt.runUntilIdle();
    EXPECT_FALSE(ui->hasSheet()) << "turning on";

    testsupport::writable(store->armed) = false;
    rt.runUntilIdle();
    openWatched();
    testsupport::writable(store->armed) = true;
    rt.runUntilIdle();
    openWatched();
    signals.send(vestagon::LockSignal::wake);
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasSheet()) << "a wake is no lock";
    signals.send(vestagon::LockSignal::locked);
    rt.runUntilIdle();
    EXPECT_FALSE(ui->hasSheet()) << "a lock";

    testsupport::writable(store->armed) = false;
    rt.runUntilIdle();
    openWatched();
    setFeatures({DripFeature::backstop});
    rt.runUntilIdle();
    EXPECT_FALSE(ui->hasSheet()) << "watched switched off by the service";
}

TEST_F(HomeViewTest, RequestsPendingAtOpeningAreServedAndTheUpdateRowScrollsOneTurnLater) {
    startStore(false, false, true);
    simpleMode();
    whatsNew.placeRequested = WhatsNew::Place::alarm;
    updates->showRowRequested = true;
    open();
    EXPECT_FALSE(whatsNew.placeRequested.get());
    EXPECT_FALSE(updates->showRowRequested.get());
    EXPECT_EQ(scrollTarget(), std::optional<std::string>("updates"));
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_TRUE(ui->sheet().hasText("alarm page"));

    // A place whose row is hidden does nothing.
    ASSERT_TRUE(ui->dismissSheet());
    rt.runUntilIdle();
    whatsNew.placeRequested = WhatsNew::Place::silenced;
    rt.runUntilIdle();
    EXPECT_FALSE(whatsNew.placeRequested.get());
    EXPECT_FALSE(ui->hasSheet());

    // The start-at-login place scrolls to the switch.
    whatsNew.placeRequested = WhatsNew::Place::startAtLogin;
    rt.runUntilIdle();
    EXPECT_EQ(scrollTarget(), std::optional<std::string>("startAtLogin"));
}

TEST_F(HomeViewTest, TheHomeViewServesATurnOffRequestOnlyInTheSimpleViewModeAndOnlyWhileOn) {
    startStore(false, false, true);
    open();
    testsupport::writable(store->turnOffRequested) = true;
    rt.runUntilIdle();
    EXPECT_TRUE(store->turnOffRequested.get()) << "advanced mode: the root's";
    simpleMode();
    rt.runUntilIdle();
    testsupport::writable(store->turnOffRequested) = false;
    rt.runUntilIdle();
    testsupport::writable(store->turnOffRequested) = true;
    rt.runUntilIdle();
    EXPECT_FALSE(store->turnOffRequested.get());
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_TRUE(ui->sheet().hasText("To turn Vestagon off. Not your login password."));
    ASSERT_TRUE(ui->sheet().press("Cancel"));
    rt.runUntilIdle();
    testsupport::writable(store->armed) = false;
    testsupport::writable(store->turnOffRequested) = true;
    rt.runUntilIdle();
    EXPECT_FALSE(store->turnOffRequested.get());
    EXPECT_FALSE(ui->hasSheet());
}

TEST_F(HomeViewTest, TheViewSwitchIgnoresTheCurrentModeAndSwapsOrAnnouncesTheOther) {
    startStore(false, false);
    simpleMode();
    open();
    ASSERT_TRUE(ui->press("Simple"));
    EXPECT_EQ(recorded.advancedViewUsed, 0);
    ASSERT_TRUE(ui->press("Advanced"));
    EXPECT_EQ(recorded.advancedViewUsed, 1);

    // In the advanced window's pane "Simple" stores the mode and announces it.
    defaults->setString(vestagon::viewModeKey, "advanced");
    rt.runUntilIdle();
    int notices = 0;
    auto token = rt.notices().addObserver(vestagon::viewModeChangedNotice,
                                          [&notices](const platform::Notice&) { ++notices; });
    ASSERT_TRUE(ui->press("Simple"));
    rt.runUntilIdle();
    EXPECT_EQ(defaults->stringForKey(vestagon::viewModeKey), "simple");
    EXPECT_EQ(notices, 1);
}

TEST_F(HomeViewTest, SheetsOpenTheirPagesAndTheReportSheetOnlyWhenOneIsNeeded) {
    startStore(false, true);
    open();
    for (auto [row, page] : {std::pair{"Email alerts", "alerts page"}, std::pair{"Web vault", "vault page"},
                             std::pair{"Video and location", "capture page"}, std::pair{"Account", "account page"},
                             std::pair{"Unlock log", "unlock log page"}, std::pair{"Schedule", "schedule page"}}) {
        ASSERT_TRUE(ui->press(row)) << row;
        rt.runUntilIdle();
        ASSERT_TRUE(ui->hasSheet()) << row;
        EXPECT_TRUE(ui->sheet().hasText(page)) << row;
        ASSERT_TRUE(ui->sheet().pressShortcut("escape")) << "Done answers Escape";
        rt.runUntilIdle();
        EXPECT_FALSE(ui->hasSheet()) << row;
    }
    recorded.reportNeedsSheet = false;
    ASSERT_TRUE(ui->press(HomeLayout::reportTitle));
    rt.runUntilIdle();
    EXPECT_FALSE(ui->hasSheet());
    recorded.reportNeedsSheet = true;
    ASSERT_TRUE(ui->press(HomeLayout::reportTitle));
    rt.runUntilIdle();
    ASSERT_TRUE(ui->hasSheet());
    ASSERT_TRUE(ui->sheet().press("Close report"));
    rt.runUntilIdle();
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_EQ(recorded.reportsStarted, 2);
    ASSERT_TRUE(ui->press("Turn on Vestagon"));
    rt.runUntilIdle();
    EXPECT_TRUE(store->armed.get());
}

}  // namespace
