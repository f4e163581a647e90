#include "Kestrane/views/owner/OwnerProofView.h"

#include "Kestrane/views/owner/ProofMethods.h"
#include "platform/foundation/Logger.h"
#include "tests/Kestrane/views/owner/OwnerProofTest.h"
#include "tests/support/KestraneStoreProbe.h"

using namespace vestagon;
using namespace ownertest;
using namespace platform::ui;
using Purpose = KestraneStore::OwnerPurpose;

namespace {

class OwnerProofViewTest : public OwnerProofTest {
protected:
    int proofs = 0;
    int cancels = 0;
    bool shown = true;
    bool autoFingerprint = false;
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void show(Purpose purpose = Purpose::turnOff) {
        graph = std::make_unique<ViewGraph>([this, purpose] {
            return when(shown, [&] {
                return OwnerProofView{store,
                                      purpose,
                                      "Turn Vestagon off",
                                      "Turn Vestagon off?",
                                      std::nullopt,
                                      std::nullopt,
                                      "To turn Vestagon off. Not your login password.",
                                      autoFingerprint,
                                      [this] {
                                          // Every user closes the view once the proof is complete.
                                          ++proofs;
                                          shown = false;
                                          graph->setNeedsRender();
                                      },
                                      [this] { ++cancels; }};
            });
        });
        graph->setProposedSize({364, 560});
        ui = std::make_unique<Inspector>(*graph);
        ui->root();
        rt.runUntilIdle();
    }
    bool atPIN() { return ui->hasText("Enter your Vestagon PIN"); }
};

}  // namespace

TEST_F(OwnerProofViewTest, FingerprintSkippedThenTheWrongAndRightPINAndAnswerGoThroughTheStore) {
    start(true, true, true);
    show();
    EXPECT_TRUE(ui->hasText("Turn Vestagon off?"));
    EXPECT_TRUE(
        ui->hasText("This takes the fingerprint reader, or your Vestagon PIN and your secret answer, never "
                    "your login password."));
    EXPECT_NE(ui->button("Use the fingerprint reader"), nullptr);
    ASSERT_TRUE(ui->press("Use your PIN and answer"));
    EXPECT_TRUE(atPIN());
    EXPECT_TRUE(ui->hasText("To turn Vestagon off. Not your login password."));
    EXPECT_TRUE(touch.reasons.empty()) << "the fallback shows no prompt";

    // Each wrong try's photo is taken (the camera gives one), and the sentence says so.
    scriptBurst({0.6});
    enter(*ui, "", "111111");
    EXPECT_TRUE(ui->hasText("Wrong PIN. Photo taken."));
    EXPECT_EQ(camera->bursts, 1);
    ASSERT_EQ(store->events.get().size(), 1u);
    EXPECT_EQ(front().wrongPINs, 1);

    enter(*ui, "", "123456");
    EXPECT_TRUE(ui->hasText("What was the name of your first pet?"));
    scriptBurst({0.6});
    submitAnswer(*ui, "cat");
    EXPECT_TRUE(ui->hasText("Wrong answer. Photo taken."));
    EXPECT_EQ(camera->bursts, 2);
    EXPECT_EQ(proofs, 0);

    touch.enrolled = platform::dataFrom("fingers enrolled since");
    submitAnswer(*ui, "rex");
    EXPECT_EQ(proofs, 1);
    EXPECT_FALSE(store->armed.get());
    // A proof without Touch ID records the enrolment as it is now.
    EXPECT_EQ(keychain.bytes(testsupport::FakeKeychain::dataProtection, "vestagon.biometry", "enrolment"),
              touch.enrolled);
}

TEST_F(OwnerProofViewTest, APassedPromptProvesAloneAndACancelledOneLeadsToThePIN) {
    start(true, true);
    show(Purpose::action);
    ASSERT_TRUE(ui->press("Use the fingerprint reader"));
    settle();
    EXPECT_EQ(proofs, 1);
    EXPECT_EQ(touch.reasons, std::vector<std::string>{"Turn Vestagon off"});
    EXPECT_FALSE(ui->hasText("Turn Vestagon off?"));

    shown = true;
    graph->setNeedsRender();
    touch.replies.push_back(platform::BiometricReply::failed(platform::BiometricError::userCancel));
    ASSERT_TRUE(ui->press("Use the fingerprint reader"));
    settle();
    EXPECT_EQ(proofs, 1);
    EXPECT_TRUE(atPIN());
    EXPECT_TRUE(ui->hasText("To turn Vestagon off. Not your login password."));
}

TEST_F(OwnerProofViewTest, TheAutomaticPromptOpensOnceAndTheButtonWaitsForIt) {
    start(true, false);
    touch.seconds = 2;
    touch.replies.push_back(platform::BiometricReply::failed(platform::BiometricError::authenticationFailed));
    autoFingerprint = true;
    show(Purpose::quit);
    EXPECT_EQ(touch.evaluationsUnderWay, 1);
    EXPECT_TRUE(ui->hasText("Checking the fingerprint reader"));
    EXPECT_EQ(ui->button("Use the fingerprint reader"), nullptr);
    rt.advance(2);
    EXPECT_TRUE(atPIN());
    EXPECT_EQ(touch.reasons.size(), 1u);

    // No answer stored: the right PIN alone completes the proof.
    enter(*ui, "", "123456");
    EXPECT_EQ(proofs, 1);
    EXPECT_TRUE(store->quitApproved());
}

TEST_F(OwnerProofViewTest, WithoutBiometricsItOpensAtThePINAndAnUnreadableQuestionHasADefault) {
    start(false, true);
    keychain.put(testsupport::FakeKeychain::dataProtection, "guard.answer", "question", {});
    show(Purpose::history);
    EXPECT_TRUE(atPIN());
    enter(*ui, "", "123456");
    EXPECT_TRUE(ui->hasText("Your secret answer"));
    EXPECT_TRUE(ui->pressShortcut("escape"));
    EXPECT_EQ(cancels, 1);
}

TEST_F(OwnerProofViewTest, AnOpenViewCountsAsOneOwnerCheckUntilItGoes) {
    start(true, false);
    touch.seconds = 1;
    touch.replies.push_back(platform::BiometricReply::failed(platform::BiometricError::userCancel));
    testsupport::writable(store->ownerChecksOpen) = 2;
    show();
    EXPECT_EQ(store->ownerChecksOpen.get(), 3);
    ASSERT_TRUE(ui->press("Use the fingerprint reader"));
    rt.runUntilIdle();
    EXPECT_EQ(store->ownerChecksOpen.get(), 4) << "the prompt under way counts as well";
    rt.advance(1);
    EXPECT_EQ(store->ownerChecksOpen.get(), 3);

    shown = false;
    graph->setNeedsRender();
    ui->root();
    EXPECT_EQ(store->ownerChecksOpen.get(), 2);

    // A count changed behind the handles' backs is a fault, said as one, and never goes below none.
    shown = true;
    graph->setNeedsRender();
    ui->root();
    testsupport::writable(store->ownerChecksOpen) = 0;
    platform::ScopedLogCapture log;
    shown = false;
    graph->setNeedsRender();
    ui->root();
    EXPECT_EQ(store->ownerChecksOpen.get(), 0);
    EXPECT_TRUE(log.contains("owner checks: one closed while none was open"));
}

TEST_F(OwnerProofViewTest, TheProofMethodsNameTheFingerprintOnlyWhenItIsRecorded) {
    struct Case {
        bool biometrics;
        bool answer;
        const char* text;
    };
    for (auto c :
         {Case{true, true, "the fingerprint reader, or your Vestagon PIN and your secret answer"},
          Case{true, false, "the fingerprint reader, or your Vestagon PIN"},
          Case{false, true, "your Vestagon PIN and your secret answer"}, Case{false, false, "your Vestagon PIN"}}) {
        start(c.biometrics, c.answer);
        EXPECT_EQ(proofMethodsText(*store), c.text);
    }
}

TEST_F(OwnerProofViewTest, TheFingerprintRecordAndTheQuestionAreReadOffTheMainThread) {
    // The items as the program reads them, over a keychain whose calls could stall: none may hold the main thread.
    using testsupport::FakeKeychain;
    keychain.put(FakeKeychain::dataProtection, "guard.pin", "owner", platform::dataFrom("pin record"));
    keychain.put(FakeKeychain::dataProtection, "guard.answer", "owner", platform::dataFrom("answer record"));
    start(true, true, false, [](Store::Parts& c) { c.secretItems = Store::SecretItems::live(); });
    int callsOnMain = 0;
    touch.askedOnMain = 0;  // the set-up's own record
    keychain.setDuring([&callsOnMain](FakeKeychain::Call, FakeKeychain::Store) {
        if (platform::runtime().isMainThread()) ++callsOnMain;
    });

    // The record is there: the fingerprint is offered, and its check compares it with the enrolled state.
    show(Purpose::action);
    ASSERT_NE(ui->button("Use the fingerprint reader"), nullptr);
    ASSERT_TRUE(ui->press("Use the fingerprint reader"));
    settle();
    EXPECT_EQ(proofs, 1);

    // The answer step asks the question the reading found.
    shown = true;
    show(Purpose::history);
    ASSERT_TRUE(ui->press("Use your PIN and answer"));
    enter(*ui, "", "123456");
    EXPECT_TRUE(ui->hasText("What was the name of your first pet?"));

    // A proof without the fingerprint records the enrolled state as it is now.
    touch.enrolled = platform::dataFrom("fingers enrolled since");
    submitAnswer(*ui, "rex");
    EXPECT_EQ(proofs, 2);
    EXPECT_EQ(keychain.bytes(FakeKeychain::dataProtection, "vestagon.biometry", "enrolment"), touch.enrolled);
    EXPECT_EQ(callsOnMain, 0);
    EXPECT_EQ(touch.askedOnMain, 0) << "nor is the reader's daemon asked there";
}
