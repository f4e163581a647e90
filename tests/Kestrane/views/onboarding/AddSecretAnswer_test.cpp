// Adding a missing secret answer after the owner proof, and replacing one that can't be read after the
// explanation, a confirmation and Touch ID.
#include <gtest/gtest.h>

#include "Kestrane/views/onboarding/AddSecretAnswerView.h"
#include "Kestrane/views/onboarding/CantReadAnswerLayout.h"
#include "tests/Kestrane/views/onboarding/OnboardingTest.h"

namespace {

using namespace platform::ui;
using platform::BiometricError;
using platform::BiometricReply;
using vestagon::AddSecretAnswerView;
using vestagon::CantReadAnswerLayout;
using vestagon::KeychainPresence;
using Purpose = vestagon::KestraneStore::OwnerPurpose;

class AddAnswerTest : public onboardingtest::OnboardingTest {
protected:
    int adds = 0;
    std::optional<platform::OSStatus> status;
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void show(bool replacing) {
        graph = std::make_unique<ViewGraph>([this, replacing] {
            AddSecretAnswerView view{replacing, [this] { ++adds; }, store};
            view.answerStatus = [this] { return status; };
            return View(view);
        });
        ui = std::make_unique<Inspector>(*graph);
        ui->root();
        settle();
    }
    /// The replace variant over an answer that can't be read, Touch ID usable and recorded.
    void openReplacing(platform::OSStatus remembered) {
        status = remembered;
        statuses["guard.answer"] = remembered;
        start(true, true);
        items["guard.answer"] = KeychainPresence::unknown;
        store->refreshSecretStates();
        show(true);
    }
    void press(std::string_view title) {
        ASSERT_TRUE(ui->press(title)) << title;
        settle();
    }
    void saveAnswer() {
        enter(*ui, "The answer", "blue door");
        enter(*ui, "The answer again", "Blue Door");
        press("Save");
    }
};

TEST_F(AddAnswerTest, AddingForgetsAnEarlierProofAndThePINAloneProves) {
    start(false, false);
    items["guard.answer"] = KeychainPresence::present;  // an earlier protected action's proof, half done
    store->refreshSecretStates();
    platform::spawn([this]() -> platform::Async<void> {
        auto proving = store->provePIN(verifier->secrets.pin, Purpose::action);
        (void)co_await proving;
    });
    settle();
    ASSERT_TRUE(store->proofs->at(Purpose::action).pinPassed);
    items["guard.answer"] = KeychainPresence::absent;
    show(false);
    EXPECT_FALSE(store->proofs->count(Purpose::action) && store->proofs->at(Purpose::action).pinPassed)
        << "the earlier proof is forgotten on appearing";
    EXPECT_TRUE(ui->hasText("To add your secret answer.")) << "no the fingerprint reader here: the PIN step";
    ASSERT_TRUE(ui->type("", verifier->secrets.pin));
    settle();
    EXPECT_TRUE(ui->hasText("You'll need it with your PIN whenever the fingerprint reader isn't used."));
    saveAnswer();
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(stored("guard.answer", "question"), "What was the first gig you went to?");
    EXPECT_FALSE(store->secretAnswerRequested.get());
}

TEST_F(AddAnswerTest, TheExplanationFollowsTheRememberedStatus) {
    const std::pair<std::optional<int>, const char*> table[] = {
        {-128,
         "and your desktop didn't let Vestagon read it. Choose Try again, then type your keyring's password when your "
         "desktop asks."},
        {-25293,
         "and your desktop didn't let Vestagon read it. Choose Try again, then type your keyring's password when your "
         "desktop asks."},
        {-25299, "that was saved with a different question, so it isn't used."},
        {std::nullopt, "Vestagon can't read your secret answer right now."},
        {-25308, "Vestagon can't read your secret answer right now."},
    };
    for (const auto& [code, text] : table) {
        const std::string words = CantReadAnswerLayout::explanation(code);
        EXPECT_NE(words.find(text), std::string::npos) << words;
    }
}

TEST_F(AddAnswerTest, TryAgainWaitsForTheComputerAndShowsTheStillCantReadLine) {
    verifier->secrets.moveSeconds = 3;
    openReplacing(-25293);
    EXPECT_TRUE(ui->textContaining("Choose Try again, then type your keyring's password when your desktop asks."));
    ASSERT_TRUE(ui->press("Try again"));
    rt.runUntilIdle();
    EXPECT_TRUE(ui->isDisabled("Waiting for your desktop"));
    rt.advance(4);
    ui->root();
    EXPECT_TRUE(ui->button("Try again"));
    ASSERT_TRUE(store->stillCantRead->has_value());
    EXPECT_TRUE(ui->hasText(**store->stillCantRead)) << testing::PrintToString(ui->texts());
}

TEST_F(AddAnswerTest, BackWritesNothingAndAFailedFingerprintKeepsTheConfirmation) {
    openReplacing(-25299);
    press("Choose a new answer instead");
    EXPECT_TRUE(ui->hasText("Choose a new secret answer?"));
    press("Back");
    EXPECT_TRUE(ui->button("Try again"));
    EXPECT_TRUE(touch.reasons.empty());

    press("Choose a new answer instead");
    touch.seconds = 2;
    touch.replies = {BiometricReply::failed(BiometricError::userCancel)};
    ASSERT_TRUE(ui->press("Choose a new answer with the fingerprint reader"));
    rt.advance(1);
    EXPECT_TRUE(ui->isDisabled("Checking the fingerprint reader"));
    rt.advance(2);
    ui->root();
    EXPECT_TRUE(ui->hasText("Choose a new secret answer?"));
    EXPECT_FALSE(ui->isDisabled("Choose a new answer with the fingerprint reader"));
    EXPECT_EQ(stored("guard.answer", "question"), "What was the name of your first pet?");
}

TEST_F(AddAnswerTest, AReplacementShowsTheFormAndNeverCallsAdded) {
    openReplacing(-25299);
    press("Choose a new answer instead");
    press("Choose a new answer with the fingerprint reader");
    EXPECT_EQ(touch.reasons.back(), "Choose a new secret answer");
    EXPECT_TRUE(ui->hasText("Choose a new secret answer"));
    saveAnswer();
    EXPECT_EQ(adds, 0);
    EXPECT_EQ(stored("guard.answer", "question"), "What was the first gig you went to?");
}

}  // namespace
