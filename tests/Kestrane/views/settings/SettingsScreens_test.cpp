// The Settings window's smaller screens: the turn-off sheet's proof, the repair screen by the PIN item's
// status, the can't-read banner's headline, the quit check in both forms and the turn-on confirmation.
#include <gtest/gtest.h>

#include "Kestrane/app/AppDelegate.h"
#include "Kestrane/views/settings/CantCheckSecretsView.h"
#include "Kestrane/views/settings/CantReadBanner.h"
#include "Kestrane/views/settings/QuitCheckView.h"
#include "Kestrane/views/settings/TurnOffSheet.h"
#include "Kestrane/views/settings/TurnOnConfirmView.h"
#include "tests/Kestrane/views/settings/SettingsTest.h"
#include "tests/support/KestraneStoreProbe.h"

namespace {

using namespace platform::ui;
using settingstest::SettingsTest;
using vestagon::KeychainPresence;
using Purpose = vestagon::KestraneStore::OwnerPurpose;

class SettingsScreensTest : public SettingsTest {};

TEST_F(SettingsScreensTest, TheTurnOffSheetWordsItsProofByTheMethodsOnOffer) {
    struct Case {
        bool biometrics, answer;
        const char* detail;
    };
    const Case cases[] = {
        {true, true,
         "Turning it off takes the fingerprint reader, or your Vestagon PIN and your secret answer, "
         "never your login password."},
        {false, true, "Turning it off takes your Vestagon PIN and your secret answer, never your login password."},
        {false, false, "Turning it off takes your Vestagon PIN, never your login password."},
    };
    for (const auto& c : cases) {
        startStore(c.biometrics, c.answer, true);
        int done = 0;
        vestagon::OwnerProofView proof = vestagon::TurnOffSheet{store, [&done] { ++done; }}.proofView();
        EXPECT_EQ(proof.purpose, Purpose::turnOff);
        EXPECT_EQ(proof.reason, "Turn Vestagon off");
        EXPECT_EQ(proof.title, "Turn Vestagon off?");
        EXPECT_EQ(proof.detail, c.detail);
        EXPECT_EQ(proof.fingerprintTitle, "Turn off with the fingerprint reader");
        EXPECT_EQ(proof.subtitle, "To turn Vestagon off. Not your login password.");
        EXPECT_FALSE(proof.autoFingerprint);
        proof.proved();
        proof.cancel();
        EXPECT_EQ(done, 2);
    }
}

TEST_F(SettingsScreensTest, TheTurnOffSheetForgetsAnEarlierPartialProofAndTurnsOffWhenProved) {
    startStore(false, true, true);
    bool shown = true;
    ViewGraph graph([&] {
        return shown ? View(vestagon::TurnOffSheet{store, [&shown] { shown = false; }}) : EmptyView();
    });
    Inspector ui(graph);
    ASSERT_TRUE(ui.hasText("Enter your Vestagon PIN"));
    EXPECT_TRUE(ui.hasText("To turn Vestagon off. Not your login password."));
    EXPECT_TRUE(touch.reasons.empty()) << "no prompt by itself";
    enter(ui, "", "123456");
    EXPECT_FALSE(ui.hasText("Enter your Vestagon PIN")) << "on to the answer";
    ASSERT_TRUE(ui.pressShortcut("escape"));
    rt.runUntilIdle();
    EXPECT_FALSE(shown);
    EXPECT_TRUE(store->armed.get());

    // Opened again: the PIN counts no more.
    shown = true;
    graph.setNeedsRender();
    rt.runUntilIdle();
    ASSERT_TRUE(ui.hasText("Enter your Vestagon PIN"));
    enter(ui, "", "123456");
    submitAnswer(ui, "rex");
    EXPECT_FALSE(store->armed.get());
    EXPECT_FALSE(shown);
}

TEST_F(SettingsScreensTest, TheRepairScreenOffersANewPINOnlyForTheStatusesANewItemMends) {
    const char* longHint = "Your keyring keeps them, and it didn't let Vestagon read them.";
    struct Case {
        const char* name;
        std::optional<platform::OSStatus> status;
        bool biometrics;
        bool longText, newPIN;
    };
    const Case cases[] = {
        {"no status", std::nullopt, true, false, false},
        {"interaction not allowed", -25308, true, true, false},
        {"cancelled", -128, true, true, true},
        {"cancelled, no the fingerprint reader", -128, false, true, false},
        {"authentication failed", -25293, true, true, true},
        {"duplicate", -25299, true, false, true},
        {"duplicate, no the fingerprint reader", -25299, false, false, false},
    };
    for (const auto& c : cases) {
        items["guard.pin"] = KeychainPresence::unknown;
        statuses.clear();
        if (c.status) statuses["guard.pin"] = *c.status;
        startStore(c.biometrics, true);
        ViewGraph graph([&] { return vestagon::CantCheckSecretsView{store}; });
        Inspector ui(graph);
        EXPECT_TRUE(ui.hasText("Vestagon can't read your PIN right now.")) << c.name;
        EXPECT_EQ(ui.textContaining(longHint) != nullptr, c.longText) << c.name;
        EXPECT_EQ(ui.hasText("Try again."), !c.longText) << c.name;
        EXPECT_EQ(ui.button("Choose a new PIN instead") != nullptr, c.newPIN) << c.name;
        EXPECT_EQ(ui.hasText("If that keeps failing, you can choose a new PIN with the fingerprint reader. Your old "
                             "PIN will stop working."),
                  c.newPIN)
            << c.name;
    }
}

TEST_F(SettingsScreensTest, ChoosingANewPINAsksTheFingerprintAndStartsTheReplacementOnlyWhenItPasses) {
    items["guard.pin"] = KeychainPresence::unknown;
    statuses["guard.pin"] = -25293;
    startStore(true, true);
    ViewGraph graph([&] { return vestagon::CantCheckSecretsView{store}; });
    Inspector ui(graph);
    ASSERT_TRUE(ui.press("Choose a new PIN instead"));
    rt.runUntilIdle();
    EXPECT_TRUE(ui.hasText("Choose a new PIN?"));
    ASSERT_TRUE(ui.press("Back"));
    rt.runUntilIdle();
    ASSERT_TRUE(ui.press("Choose a new PIN instead"));
    rt.runUntilIdle();

    touch.replies.push_back(platform::BiometricReply::failed(platform::BiometricError::userCancel));
    ASSERT_TRUE(ui.press("Choose a new PIN with the fingerprint reader"));
    settle();
    EXPECT_FALSE(store->replacingUnreadablePIN.get());
    EXPECT_FALSE(ui.isDisabled("Choose a new PIN with the fingerprint reader"));

    touch.seconds = 1;
    ASSERT_TRUE(ui.press("Choose a new PIN with the fingerprint reader"));
    rt.runUntilIdle();
    EXPECT_TRUE(ui.isDisabled("Checking the fingerprint reader"));
    settle();
    EXPECT_TRUE(store->replacingUnreadablePIN.get());
    ASSERT_FALSE(touch.reasons.empty());
    EXPECT_EQ(touch.reasons.back(), vestagon::CantCheckSecretsView::newPINReason);
}

TEST_F(SettingsScreensTest, TheCantReadBannerNamesWhatCantBeRead) {
    struct Case {
        KeychainPresence pin, answer;
        const char* headline;
    };
    const Case cases[] = {
        {KeychainPresence::unknown, KeychainPresence::present, "Vestagon can't read your PIN right now."},
        {KeychainPresence::present, KeychainPresence::unknown, "Vestagon can't read your secret answer right now."},
        {KeychainPresence::unknown, KeychainPresence::unknown,
         "Vestagon can't read your PIN and secret answer right now."},
    };
    startStore(false, true);
    for (const auto& c : cases) {
        testsupport::writable(store->pinState) = c.pin;
        testsupport::writable(store->secretAnswerState) = c.answer;
        EXPECT_EQ(vestagon::CantReadBanner::headline(store->unreadableSecrets()), c.headline);
    }
    // A second read that fails again adds its line; the button waits meanwhile.
    items["guard.answer"] = KeychainPresence::unknown;
    statuses["guard.answer"] = -25293;
    store->refreshSecretStates();
    ViewGraph graph([&] { return vestagon::CantReadBanner{store}; });
    Inspector ui(graph);
    ASSERT_TRUE(ui.press("Try again"));
    rt.runUntilIdle();
    EXPECT_TRUE(ui.isDisabled("Waiting for your desktop"));
    rt.advance(2);
    EXPECT_TRUE(ui.hasText("Still can't read it (code -25293)."));
    EXPECT_TRUE(ui.button("Try again"));
}

TEST(QuitCheckSentenceTest, TheQuitSentenceNamesTheWaysToProveAndAWaitingUpdate) {
    using vestagon::QuitCheckView;
    EXPECT_EQ(QuitCheckView::quitSentence(false, false, "the fingerprint reader", false),
              "To quit, prove it's you: "
              "your Vestagon PIN.");
    EXPECT_EQ(QuitCheckView::quitSentence(true, true, "the fingerprint reader", true),
              "To quit, prove it's you: the fingerprint reader, or your Vestagon PIN and secret answer. The update "
              "installs when "
              "Vestagon quits. Vestagon stays closed until you open it again.");
    EXPECT_EQ(QuitCheckView::quitSentence(true, false, "the fingerprint reader", false),
              "To quit, prove it's you: your Vestagon PIN and secret answer.");
}

TEST_F(SettingsScreensTest, TheUpdateFormNeverShowsTheQuitSentence) {
    startStore(true, true, true);
    updates->installsAtLock = true;
    auto proof = vestagon::QuitCheckView{store, updates, true, {}, {}}.proofView();
    EXPECT_EQ(proof.title, "Install the update");
    EXPECT_EQ(proof.detail, "Prove it's you to install the update. Vestagon turns back on straight after.");
    EXPECT_EQ(proof.fingerprintTitle, "Install with the fingerprint reader");
    EXPECT_EQ(proof.reason, "Install the update");
    auto quit = vestagon::QuitCheckView{store, updates, false, {}, {}}.proofView();
    EXPECT_EQ(quit.title, "Vestagon is on");
    EXPECT_EQ(quit.fingerprintTitle, "Quit with the fingerprint reader");
    EXPECT_EQ(quit.subtitle, "To quit Vestagon. Not your login password.");
    EXPECT_TRUE(quit.autoFingerprint);
    EXPECT_EQ(quit.purpose, Purpose::quit);
}

TEST_F(SettingsScreensTest, APassedQuitCheckLetsTheNextQuitThroughTheDelegate) {
    startStore(false, false, true);
    int checks = 0, terminations = 0, quits = 0, cancels = 0;
    vestagon::AppDelegate delegate(store, {.openQuitCheck = [&checks] { ++checks; },
                                           .endModalWork = [] {},
                                           .waitForOutbox = [](double) -> platform::Async<void> { co_return; },
                                           .terminate = [&terminations] { ++terminations; }});
    using Reply = vestagon::AppDelegate::TerminateReply;
    EXPECT_EQ(delegate.handleQuit(false), Reply::cancel);
    EXPECT_EQ(checks, 1);

    // A proof left over from an earlier showing is forgotten: the check starts at the PIN.
    testsupport::writable(store->proofs) = std::map<Purpose, vestagon::OwnerProof>{
        {Purpose::quit, {.pinPassed = true}}};
    ViewGraph graph([&] {
        return vestagon::QuitCheckView{store, updates, false, [&quits] { ++quits; }, [&cancels] { ++cancels; }};
    });
    Inspector ui(graph);
    ui.root();
    rt.runUntilIdle();
    EXPECT_TRUE(ui.hasText("To quit Vestagon. Not your login password."));
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(store->proofs.get().count(Purpose::quit), 0u);
    enter(ui, "", "123456");
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(cancels, 0);
    EXPECT_TRUE(store->quitApproved());
    EXPECT_EQ(delegate.handleQuit(false), Reply::now);
    EXPECT_EQ(checks, 1);
}

TEST_F(SettingsScreensTest, TheTurnOnConfirmationFollowsTheVideoSwitchAndAnswersReturnAndEscape) {
    startStore(false, true);
    int turnOns = 0, cancels = 0;
    ViewGraph graph([&] {
        return vestagon::TurnOnConfirmView{[&turnOns] { ++turnOns; }, [&cancels] { ++cancels; }, &capture};
    });
    Inspector ui(graph);
    capture.setRecordVideo(false);
    rt.runUntilIdle();
    EXPECT_TRUE(
        ui.hasText("A widget or a link asked to turn Vestagon on. While it's on, anyone who unlocks this "
                   "computer is "
                   "photographed."));
    capture.setRecordVideo(true);
    rt.runUntilIdle();
    EXPECT_TRUE(
        ui.hasText("A widget or a link asked to turn Vestagon on. While it's on, anyone who unlocks this "
                   "computer is "
                   "photographed and filmed."));
    ASSERT_TRUE(ui.pressShortcut("return"));
    EXPECT_EQ(turnOns, 1);
    ASSERT_TRUE(ui.pressShortcut("escape"));
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(turnOns, 1);
}

}  // namespace
