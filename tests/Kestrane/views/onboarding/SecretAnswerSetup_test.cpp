// The secret-answer form: its checks, its save with the readable-answer and can't-read decisions, and what
// ends up in the keychain and the defaults.
#include <gtest/gtest.h>

#include "Kestrane/owner/SecretCheck.h"
#include "Kestrane/views/onboarding/SecretAnswerSetup.h"
#include "Kestrane/views/onboarding/SecretAnswerSetupLayout.h"
#include "tests/Kestrane/views/onboarding/OnboardingTest.h"

namespace {

using namespace platform::ui;
using testsupport::FakeKeychain;
using vestagon::KeychainPresence;
using vestagon::SecretAnswerForm;
using vestagon::SecretAnswerSetup;

constexpr const char* firstPreset = "What was the first gig you went to?";
constexpr const char* own = "Write my own question";

class AnswerFormTest : public onboardingtest::OnboardingTest {
protected:
    bool replaces = false;
    int saves = 0;
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void open(bool answerStored = true) {
        start(false, answerStored);
        graph = std::make_unique<ViewGraph>([this] {
            return SecretAnswerSetup{"Choose a secret question",
                                     "You'll need this if the fingerprint reader isn't "
                                     "used, along with your PIN.",
                                     replaces, [this] { ++saves; }, store};
        });
        ui = std::make_unique<Inspector>(*graph);
    }
    void fill(const std::string& answer, const std::string& again) {
        enter(*ui, "The answer", answer);
        enter(*ui, "The answer again", again);
    }
    void save() {
        ASSERT_TRUE(ui->press("Save"));
        settle();
    }
    const platform::ui::Node* problem(const std::string& text) { return ui->text(text); }
    /// The answer item's plain read fails with `status` on its next call.
    void answerReadFails(platform::OSStatus status) {
        keychain.script(FakeKeychain::Call::copy, FakeKeychain::dataProtection, status);
    }
};

TEST_F(AnswerFormTest, OpensOnTheFirstPresetWithEmptyFieldsEvenWithAnAnswerStored) {
    open(true);
    EXPECT_TRUE(ui->hasText("Choose a secret question"));
    EXPECT_TRUE(ui->hasText(vestagon::SecretAnswerSetupLayout::hint));
    EXPECT_FALSE(ui->field("Your question"));
    EXPECT_FALSE(ui->hasText("What was the name of your first pet?"));
    ASSERT_TRUE(ui->choose("Question", own));
    EXPECT_TRUE(ui->field("Your question"));
    EXPECT_FALSE(ui->isDisabled("Save"));
}

TEST_F(AnswerFormTest, ChecksInOrderWithTheAnswerNormalised) {
    struct Case {
        std::string choice, question, answer, again;
        std::optional<std::string> problem;  // none: saved
    } cases[] = {
        {firstPreset, "", "", "", "The answer is too short."},
        {own, "", "x", "y", "Write a question first."},
        {own, " ab \n", "rex", "rex", "Write a question first."},
        {own, "   a", "rex", "rex", "Write a question first."},
        {firstPreset, "", "a!", "a!", "The answer is too short."},
        {firstPreset, "", "?!.,", "?!.,", "The answer is too short."},
        {firstPreset, "", "ab", "ba", "The answers don't match."},
        {firstPreset, "", "a-b", "a b", "The answers don't match."},
        {firstPreset, "", "  Café   Noir ", "cafe noir", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer + " / " + c.again);
        reset();
        saves = 0;
        open();
        keychain.clearRecords();  // the store's reading of the owner's items as the form opened
        ASSERT_TRUE(ui->choose("Question", c.choice));
        if (c.choice == own) enter(*ui, "Your question", c.question);
        fill(c.answer, c.again);
        save();
        if (c.problem) {
            EXPECT_TRUE(problem(*c.problem));
            EXPECT_EQ(saves, 0);
            EXPECT_TRUE(keychain.log().empty()) << "nothing read or written";
            EXPECT_EQ(ui->field("The answer") != nullptr, true);  // every typed value stays
        } else {
            EXPECT_EQ(saves, 1);
            EXPECT_EQ(vestagon::checkAnswer("guard.answer", "CAFE NOIR"), vestagon::SecretCheck::match());
        }
    }
}

TEST_F(AnswerFormTest, StoresAnOwnQuestionTrimmedAndNeverAnAbandonedOne) {
    open();
    ASSERT_TRUE(ui->choose("Question", own));
    enter(*ui, "Your question", "  Where did we meet?\n");
    fill("the lake", "The Lake");
    ASSERT_TRUE(ui->submit("The answer again"));  // Return is the button
    settle();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(stored("guard.answer", "question"), "Where did we meet?");
    EXPECT_EQ(standardDefaults().stringForKey("guard.answer.question"), "Where did we meet?");

    ASSERT_TRUE(ui->choose("Question", "What was the name of a teacher you liked?"));
    save();
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(stored("guard.answer", "question"), "What was the name of a teacher you liked?");
    ASSERT_TRUE(ui->choose("Question", own));
    EXPECT_EQ(ui->field("Your question") != nullptr, true);  // the own question is still typed there
}

TEST_F(AnswerFormTest, AnUnreadableAnswerWaitsForTheReReadAndOneSaveRunsAtATime) {
    open();
    verifier->secrets.moveSeconds = 2;
    fill("x", "x");
    save();  // a refusal first; it stays on show while the next save runs
    ASSERT_TRUE(problem("The answer is too short."));
    fill("rex", "rex");
    answerReadFails(platform::errSecInteractionNotAllowed);
    const int movesBefore = verifier->secrets.moves;
    ASSERT_TRUE(ui->press("Save"));
    rt.runUntilIdle();
    EXPECT_TRUE(ui->isDisabled("Saving"));
    EXPECT_TRUE(problem("The answer is too short."));
    EXPECT_FALSE(ui->press("Saving"));
    ASSERT_TRUE(ui->submit("The answer"));  // Return does nothing either
    rt.advance(5);
    EXPECT_EQ(verifier->secrets.moves - movesBefore, 1);
    // The re-read found the answer readable: it is overwritten.
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(ui->button("Save"));
}

TEST_F(AnswerFormTest, CantReadTextsAndTheReplacingPaths) {
    struct Case {
        bool replaces;
        bool unreadable;  // the store marks the answer unreadable (a failure status is remembered)
        std::optional<platform::OSStatus> status;
        std::optional<std::string> problem;
    } cases[] = {
        {false, true, -25293,
         "Vestagon can't read your secret answer right now. Try again and type your keyring's password when your "
         "desktop asks."},
        {false, false, std::nullopt, "Vestagon can't read your secret answer right now. Try again."},
        {true, false, std::nullopt, "Vestagon can't read your secret answer right now. Try again."},
        {true, true, -25299, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.replaces << c.unreadable);
        reset();
        saves = 0;
        replaces = c.replaces;
        if (c.status) statuses["guard.answer"] = *c.status;
        open();
        items["guard.answer"] = KeychainPresence::unknown;
        keychain.put(FakeKeychain::dataProtection, "guard.answer", "owner", platform::dataFrom("old record"));
        store->refreshSecretStates();
        EXPECT_EQ(store->answerUnreadable.get(), c.unreadable);
        if (!c.replaces) answerReadFails(-25308);
        const int movesBefore = verifier->secrets.moves;
        fill("rex", "rex");
        save();
        if (c.problem) {
            EXPECT_TRUE(problem(*c.problem));
            EXPECT_EQ(saves, 0);
            EXPECT_EQ(stored("guard.answer", "owner"), "old record");
            EXPECT_EQ(verifier->secrets.moves - movesBefore, c.replaces ? 0 : 1);
        } else {
            EXPECT_EQ(saves, 1);
            EXPECT_EQ(verifier->secrets.moves, movesBefore) << "the readable-answer check is skipped";
            EXPECT_NE(stored("guard.answer", "owner"), "old record");
        }
        EXPECT_TRUE(ui->button("Save"));
    }
}

TEST_F(AnswerFormTest, AFailedAnswerWritePutsTheEarlierQuestionBack) {
    for (bool earlier : {true, false}) {
        SCOPED_TRACE(earlier);
        reset();
        saves = 0;
        open(earlier);  // with an answer stored, its question is there too
        ASSERT_EQ(stored("guard.answer", "question").has_value(), earlier);
        // The answer's add fails: the one that comes once the new question is in place.
        keychain.setDuring([this](FakeKeychain::Call call, FakeKeychain::Store where) {
            if (call == FakeKeychain::Call::add && where == FakeKeychain::dataProtection &&
                stored("guard.answer", "question") == firstPreset)
                keychain.script(FakeKeychain::Call::add, FakeKeychain::dataProtection, -34);
        });
        fill("rex", "rex");
        save();
        EXPECT_TRUE(problem("Couldn't save it. Try again."));
        EXPECT_EQ(saves, 0);
        const std::optional<std::string> before = earlier ? std::optional<std::string>(
                                                                "What was the name of your first pet?")
                                                          : std::nullopt;
        EXPECT_EQ(stored("guard.answer", "question"), before);
    }
}

}  // namespace
