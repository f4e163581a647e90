// The Settings root: the terms test and the screen choice over their cases, the advanced window's frame, the
// refused turn-on and its "Try again", the turn-off request in each window, and each showing's refresh.
#include <gtest/gtest.h>

#include "Kestrane/views/settings/CantReadBanner.h"
#include "tests/Kestrane/views/settings/SettingsTest.h"
#include "tests/support/KestraneStoreProbe.h"

namespace {

using namespace platform::ui;
using settingstest::SettingsTest;
using vestagon::KeychainPresence;
using vestagon::MainPane;
using vestagon::SettingsScreen;
using vestagon::SettingsView;
using P = KeychainPresence;

class SettingsRootTest : public SettingsTest {
protected:
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void open(std::optional<MainPane> pane = std::nullopt) {
        graph = std::make_unique<ViewGraph>([this, pane] { return root(pane); });
        ui = std::make_unique<Inspector>(*graph);
        ui->root();
        rt.runUntilIdle();
    }
    void agree() { defaults->setString(SettingsView::agreedVersionKey, std::string(vestagon::builtInTermsVersion)); }
};

TEST_F(SettingsRootTest, TermsAreNeededByAgreementGuardAndOnboarding) {
    startStore(false, true);
    struct Case {
        const char* name;
        std::optional<std::string> agreed, live;
        bool armed, onboarding, needs;
    };
    const Case cases[] = {
        {"never agreed, guard on", std::nullopt, std::nullopt, true, false, true},
        {"agreed to the built-in version", "2026-10-07.2", std::nullopt, false, false, false},
        {"agreed to the newer live version", "2026-11-01.1", "2026-11-01.1", false, false, false},
        {"older agreement, guard on", "2026-10-07.2", "2026-11-01.1", true, false, false},
        {"older agreement, guard off", "2026-10-07.2", "2026-11-01.1", false, false, true},
        {"older agreement, onboarding showing", "2026-01-01.1", std::nullopt, false, true, false},
        {"live version older than built-in", "2026-10-07.2", "2025-01-01.1", false, false, false},
    };
    for (const auto& c : cases) {
        testsupport::writable(store->armed) = c.armed;
        testsupport::writable(store->onboardingUnderWay) = c.onboarding;
        EXPECT_EQ(vestagon::needsTerms(c.agreed, c.live, *store), c.needs) << c.name;
    }
}

TEST_F(SettingsRootTest, TheScreenFollowsTheFirstRuleThatHolds) {
    startStore(false, true);
    struct Case {
        const char* name;
        bool terms = false, onboarded = true, onboarding = false, armed = false, resumes = false, replacingPIN = false;
        P pin = P::present, answer = P::present;
        bool canReplace = false;
        SettingsScreen screen;
    };
    const Case cases[] = {
        {.name = "terms first, even while on",
         .terms = true,
         .onboarding = true,
         .armed = true,
         .screen = SettingsScreen::terms},
        {.name = "onboarding under way", .onboarding = true, .armed = true, .screen = SettingsScreen::onboarding},
        {.name = "on: home, even when resuming", .armed = true, .resumes = true, .screen = SettingsScreen::home},
        {.name = "resuming while off", .resumes = true, .screen = SettingsScreen::onboarding},
        {.name = "not onboarded, no PIN", .onboarded = false, .pin = P::absent, .screen = SettingsScreen::onboarding},
        {.name = "not onboarded, PIN unreadable",
         .onboarded = false,
         .pin = P::unknown,
         .screen = SettingsScreen::cantCheckSecrets},
        {.name = "not onboarded, PIN being replaced",
         .onboarded = false,
         .replacingPIN = true,
         .pin = P::unknown,
         .screen = SettingsScreen::onboarding},
        {.name = "onboarded, PIN unreadable: the answer decides", .pin = P::unknown, .screen = SettingsScreen::home},
        {.name = "no answer", .answer = P::absent, .screen = SettingsScreen::addAnswer},
        {.name = "answer unreadable, replaceable",
         .answer = P::unknown,
         .canReplace = true,
         .screen = SettingsScreen::replaceAnswer},
        {.name = "answer unreadable, not replaceable", .answer = P::unknown, .screen = SettingsScreen::home},
        {.name = "everything in place", .onboarded = false, .screen = SettingsScreen::home},
    };
    for (const auto& c : cases) {
        testsupport::writable(store->onboardingUnderWay) = c.onboarding;
        testsupport::writable(store->armed) = c.armed;
        testsupport::writable(store->resumesOnboarding) = c.resumes;
        testsupport::writable(store->replacingUnreadablePIN) = c.replacingPIN;
        testsupport::writable(store->pinState) = c.pin;
        testsupport::writable(store->secretAnswerState) = c.answer;
        EXPECT_EQ(vestagon::settingsScreen(c.terms, c.onboarded, *store, c.canReplace), c.screen) << c.name;
    }
}

TEST_F(SettingsRootTest, EachScreenShowsItsPageAndTheAdvancedFrameOffersTheSimpleViewOnlyOnTheSecretScreens) {
    startStore(false, true);
    defaults->setBool(SettingsView::onboardedKey, true);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* page;
        bool offersSimple;
    };
    const Case cases[] = {
        {"terms", [] {}, "terms page", false},
        {"onboarding",
         [this] {
             agree();
             testsupport::writable(store->onboardingUnderWay) = true;
         },
         "onboarding page", false},
        {"add answer",
         [this] {
             testsupport::writable(store->onboardingUnderWay) = false;
             items["guard.answer"] = P::absent;
         },
         "add answer page", true},
        {"home", [this] { items["guard.answer"] = P::present; }, "advanced page", false},
    };
    open(MainPane::unlocks);
    for (const auto& c : cases) {
        c.arrange();
        store->refreshSecretStates();
        rt.runUntilIdle();
        EXPECT_TRUE(ui->hasText(c.page)) << c.name;
        EXPECT_EQ(ui->button(SettingsView::useSimpleTitle) != nullptr, c.offersSimple) << c.name;
    }
    EXPECT_EQ(recorded.made.back(), "advanced unlocks");
    // The advanced root gets a home view for its Settings pane.
    ASSERT_TRUE(recorded.advancedHome);
    ViewGraph pane([&] { return recorded.advancedHome(); });
    Inspector settingsPane(pane);
    EXPECT_TRUE(settingsPane.hasText("Vestagon is off."));

    // The repair screen in the advanced window offers the simple view too; the simple window never does.
    defaults->setBool(SettingsView::onboardedKey, false);
    items["guard.pin"] = P::unknown;
    store->refreshSecretStates();
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText("Vestagon can't read your PIN right now."));
    EXPECT_TRUE(ui->button(SettingsView::useSimpleTitle));
    open();
    EXPECT_TRUE(ui->hasText("Vestagon can't read your PIN right now."));
    EXPECT_FALSE(ui->button(SettingsView::useSimpleTitle));
}

TEST_F(SettingsRootTest, TheScreensActionsMoveTheChoiceOn) {
    startStore(false, false);
    open();
    ASSERT_TRUE(ui->hasText("terms page"));
    agree();
    recorded.termsDone();
    rt.runUntilIdle();
    // Both secrets are not there yet: the answer is added first, and the onboarding resumes after it.
    ASSERT_TRUE(ui->hasText("add answer page"));
    recorded.answerAdded();
    rt.runUntilIdle();
    EXPECT_TRUE(store->resumesOnboarding.get());
    ASSERT_TRUE(ui->hasText("onboarding page"));
    EXPECT_EQ(recorded.made.back(), "onboarding resume");
    items["guard.answer"] = P::present;
    store->refreshSecretStates();
    recorded.onboardingFinished();
    rt.runUntilIdle();
    EXPECT_TRUE(defaults->boolForKey(SettingsView::onboardedKey));
    EXPECT_FALSE(store->resumesOnboarding.get());
    EXPECT_TRUE(ui->hasText("Vestagon is off."));
}

TEST_F(SettingsRootTest, AFirstShowingWithBothSecretsCountsAsOnboarded) {
    startStore(false, true);
    agree();
    open();
    EXPECT_TRUE(defaults->boolForKey(SettingsView::onboardedKey));
    EXPECT_TRUE(ui->hasText("Vestagon is off."));

    // Without the advanced window's screens the advanced window's home is the home view too.
    ViewGraph bare([this] {
        SettingsView view = root(MainPane::dashboard);
        view.pages.advancedRoot = nullptr;
        return view;
    });
    Inspector advanced(bare);
    EXPECT_TRUE(advanced.hasText("Vestagon is off."));
}

TEST_F(SettingsRootTest, ARefusedTurnOnTriesAgainOnlyWithBothSecretsAndEveryAnswerClearsIt) {
    startStore(false, true);
    agree();
    items["guard.answer"] = P::unknown;
    open();
    testsupport::writable(store->turnOnRefused) = std::string("Vestagon can't read your secret answer.");
    rt.runUntilIdle();
    ASSERT_TRUE(ui->alert());
    EXPECT_EQ(ui->alert()->title, SettingsView::refusedTitle);

    // The PIN reads, the answer still doesn't: the alert goes, the guard stays off.
    ASSERT_TRUE(ui->pressAlertButton("Try again"));
    rt.advance(2);
    EXPECT_FALSE(store->turnOnRefused.get());
    EXPECT_FALSE(ui->alert());
    EXPECT_FALSE(store->armed.get());

    // Both read again: the guard goes on.
    testsupport::writable(store->turnOnRefused) = std::string("still off");
    rt.runUntilIdle();
    items["guard.answer"] = P::present;
    ASSERT_TRUE(ui->pressAlertButton("Try again"));
    rt.advance(2);
    EXPECT_TRUE(store->armed.get());
    EXPECT_EQ(unlocks, 2) << "each Try again asks the keychain to unlock";

    // "OK" clears it, and so does any other dismissal.
    testsupport::writable(store->armed) = false;
    for (bool ok : {true, false}) {
        testsupport::writable(store->turnOnRefused) = std::string("no PIN");
        rt.runUntilIdle();
        ASSERT_TRUE(ui->alert());
        if (ok)
            ASSERT_TRUE(ui->pressAlertButton("OK"));
        else
            ui->alert()->dismiss();
        rt.runUntilIdle();
        EXPECT_FALSE(store->turnOnRefused.get()) << ok;
        EXPECT_FALSE(store->armed.get()) << ok;
    }
}

TEST_F(SettingsRootTest, TryAgainPressedTwiceRunsOneReadThatAsksForTheUnlockOnce) {
    startStore(false, true);
    agree();
    defaults->setBool(SettingsView::onboardedKey, false);
    items["guard.pin"] = P::unknown;
    statuses["guard.pin"] = -25308;
    open();
    ASSERT_TRUE(ui->button("Try again"));
    const int movesBefore = verifier->secrets.moves;
    ASSERT_TRUE(ui->press("Try again"));
    rt.runUntilIdle();
    EXPECT_TRUE(ui->isDisabled("Waiting for your desktop"));
    EXPECT_FALSE(ui->press("Try again"));
    vestagon::readSecretsAgainSoon(store);  // a second request while the first runs is dropped by the store
    rt.advance(2);
    EXPECT_EQ(unlocks, 1);
    EXPECT_EQ(verifier->secrets.moves - movesBefore, 1);
    EXPECT_TRUE(ui->hasText("Still can't read it (code -25308)."));
}

TEST_F(SettingsRootTest, ATurnOffRequestIsServedByTheRootOnlyInTheAdvancedWindow) {
    startStore(false, true, true);
    agree();
    defaults->setString(vestagon::viewModeKey, "advanced");
    // Already set when the advanced window opens: served at once.
    testsupport::writable(store->turnOffRequested) = true;
    open(MainPane::dashboard);
    EXPECT_FALSE(store->turnOffRequested.get());
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_TRUE(ui->sheet().hasText("To turn Vestagon off. Not your login password."));
    ASSERT_TRUE(ui->sheet().press("Cancel"));
    rt.runUntilIdle();
    EXPECT_FALSE(ui->hasSheet());

    // The simple window's root leaves it alone (its home view would serve it in the simple view mode).
    open();
    testsupport::writable(store->turnOffRequested) = true;
    rt.runUntilIdle();
    EXPECT_TRUE(store->turnOffRequested.get());

    // While off the request is cleared and nothing shows.
    testsupport::writable(store->armed) = false;
    open(MainPane::dashboard);
    EXPECT_FALSE(store->turnOffRequested.get());
    EXPECT_FALSE(ui->hasSheet());
}

}  // namespace
