// The owner proof: its steps per purpose, the photo of each wrong try, and the confirmation of the unlock
// in hand.
#include <gtest/gtest.h>

#include "tests/support/StoreTestBed.h"

namespace vestagon {
namespace {

using Purpose = KestraneStore::OwnerPurpose;
using Outcome = KestraneStore::ProofOutcome;
using platform::UUID;

class StoreProofTest : public testsupport::StoreTestBed {
protected:
    Outcome pin(const std::string& typed, Purpose purpose) {
        return *runTask([&]() -> platform::Async<Outcome> {
            auto step = store->provePIN(typed, purpose);
            co_return co_await step;
        });
    }
    Outcome answer(const std::string& typed, Purpose purpose) {
        return *runTask([&]() -> platform::Async<Outcome> {
            auto step = store->proveAnswer(typed, purpose);
            co_return co_await step;
        });
    }
    Outcome touchID(Purpose purpose) {
        return *runTask([&]() -> platform::Async<Outcome> {
            auto step = store->proveWithFingerprint(purpose, "Confirm it's you");
            co_return co_await step;
        });
    }
};

TEST_F(StoreProofTest, StepsPerPurposeAndWhatAFinishedProofDoes) {
    struct Case {
        Purpose purpose;
        bool touchID;  // Touch ID usable and enrolled, and it passes
        bool answerStored;
        std::vector<int> steps;  // proofStep before each action: Touch ID (when offered), PIN, answer
    };
    const Case cases[] = {
        {Purpose::history, false, true, {1, 2, 3}},
        {Purpose::quit, false, false, {1, 3}},
        {Purpose::action, true, true, {0, 3}},
        {Purpose::alarm, false, true, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        store.reset();
        items["guard.answer"] = c.answerStored ? KeychainPresence::present : KeychainPresence::absent;
        auth->biometry = auth->biometryRecord = auth->fingerprintPasses = c.touchID;
        launchStore();
        int proved = 0;
        store->ownerProved = [&] { ++proved; };
        std::vector<int> steps{store->proofStep(c.purpose)};
        auto record = [&](const Outcome& o) {
            steps.push_back(o.kind() == Outcome::Case::proved ? 3 : store->proofStep(c.purpose));
        };
        if (c.touchID) {
            record(touchID(c.purpose));
        } else {
            record(pin("123456", c.purpose));
            if (c.answerStored) record(answer("rex", c.purpose));
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(proved, 1);
        EXPECT_TRUE(store->proofs.get().empty()) << "a finished proof is forgotten";
        EXPECT_EQ(store->historyUnlocked.get(), c.purpose == Purpose::history);
        EXPECT_EQ(store->quitApproved(), c.purpose == Purpose::quit);
        EXPECT_EQ(auth->biometryRecordsSaved > 0, !c.touchID) << "the enrolment is kept after a proof without it";
        auth->biometryRecordsSaved = 0;
    }
}

TEST_F(StoreProofTest, SentencesForWrongTriesLocksAndUnreadableSecrets) {
    launchStore();
    EXPECT_EQ(answer("rex", Purpose::action), Outcome::sentence("Enter your Vestagon PIN first."));
    EXPECT_EQ(camera->bursts, 0) << "no photo for an answer before the PIN";
    auth->pinAnswer = SecretCheck::locked(45);
    EXPECT_EQ(pin("1", Purpose::action), Outcome::sentence("Too many wrong PINs. Try again in 45 seconds."));
    auth->pinAnswer = SecretCheck::locked(1);
    EXPECT_EQ(pin("1", Purpose::action), Outcome::sentence("Too many wrong PINs. Try again in 1 seconds."));
    auth->pinAnswer = SecretCheck::unreadable();
    EXPECT_EQ(pin("1", Purpose::confirmUnlock),
              Outcome::sentence("Vestagon can't read your PIN right now. Try again."));
    EXPECT_EQ(auth->moves, 0) << "the guarded window starts no keychain prompt";
    statuses["guard.pin"] = -25308;
    EXPECT_EQ(pin("1", Purpose::turnOff),
              Outcome::sentence("Vestagon can't read your PIN right now. Try again and type your keyring's "
                                "password when your desktop asks."));
    EXPECT_EQ(auth->moves, 1);
    auth->pinAnswer.reset();
    EXPECT_EQ(pin("123456", Purpose::action).kind(), Outcome::Case::goOn);
    auth->answerAnswer = SecretCheck::locked(30);
    EXPECT_EQ(answer("x", Purpose::action), Outcome::sentence("Too many wrong answers. Try again in 30 seconds."));
    EXPECT_EQ(auth->prefixes.back(), "guard.answer");
}

TEST_F(StoreProofTest, WrongTriesAtTheGuardedWindowJoinTheUnlockInHand) {
    armedStore();
    UUID id = unlockInHand();
    std::size_t photos = front().photoFiles.size();
    scriptBurst({0.5}, 0.5);
    EXPECT_EQ(pin("000000", Purpose::confirmUnlock), Outcome::sentence("Wrong PIN. Photo taken."));
    ASSERT_EQ(store->events.get().size(), 1u);
    EXPECT_EQ(front().wrongPINs, 1);
    ASSERT_EQ(front().photoFiles.size(), photos + 1);
    EXPECT_EQ(front().photoFiles.back(), id.uuidString() + "-" + std::to_string(photos) + ".jpg");
    EXPECT_EQ(front().vaultPhotos.back().kind, UnlockEvent::VaultPhoto::Kind::wrongPIN);

    (void)pin("123456", Purpose::confirmUnlock);
    scriptBurst({0.5}, 0.5);
    EXPECT_EQ(answer("cat", Purpose::confirmUnlock), Outcome::sentence("Wrong answer. Photo taken."));
    EXPECT_EQ(front().wrongAnswers, 1);
    EXPECT_EQ(front().vaultPhotos.back().kind, UnlockEvent::VaultPhoto::Kind::wrongPIN);
    EXPECT_EQ(store->proofStep(Purpose::confirmUnlock), 2);

    // A wrong try the camera took no photo of says so by saying nothing of a photo.
    camera->script.push_back({});
    EXPECT_EQ(answer("dog", Purpose::confirmUnlock), Outcome::sentence("Wrong answer."));
    EXPECT_EQ(front().wrongAnswers, 2);

    // Confirmed after wrong tries: kept and resolved.
    EXPECT_EQ(answer("rex", Purpose::confirmUnlock).kind(), Outcome::Case::proved);
    ASSERT_EQ(store->events.get().size(), 1u);
    EXPECT_TRUE(front().resolved);
    EXPECT_FALSE(store->unlockInHand());
    EXPECT_FALSE(store->pendingConfirm.get());
    EXPECT_EQ(alertWatch->count("cancel " + id.uuidString()), 1u);
    ASSERT_EQ(unlockLog->entries.size(), 1u);
    EXPECT_EQ(unlockLog->entries[0].outcome, UnlockLogEntry::Outcome::confirmed);
    EXPECT_EQ(unlockLog->entries[0].wrongTries, 3);
}

TEST_F(StoreProofTest, WrongTriesElsewhereAreRecordsReportedAtOnce) {
    launchStore();
    scriptBurst({0.5}, 0.5);
    EXPECT_EQ(pin("000000", Purpose::turnOff), Outcome::sentence("Wrong PIN. Photo taken."));
    ASSERT_EQ(store->events.get().size(), 1u);
    EXPECT_TRUE(front().attemptOnly);
    EXPECT_EQ(front().wrongPINs, 1);
    EXPECT_EQ(front().photoFiles, std::vector<std::string>{front().id.uuidString() + "-0.jpg"});
    EXPECT_TRUE(front().resolved) << "reported at once";
    ASSERT_EQ(alerts->sent.size(), 1u);
    EXPECT_EQ(alerts->sent[0].kind, "APP_PIN");
    EXPECT_EQ(push->notices.back().kind, "wrong-pin");
    EXPECT_TRUE(unlockLog->entries.empty()) << "attempts are not logged";
    EXPECT_EQ(notifier->notices.size(), 1u);

    camera->script.push_back({});  // the camera gives nothing: no photo is claimed
    (void)pin("123456", Purpose::history);
    EXPECT_EQ(answer("cat", Purpose::history), Outcome::sentence("Wrong answer."));
    EXPECT_EQ(front().wrongAnswers, 1);
    EXPECT_EQ(front().photoProblem, UnlockEvent::PhotoProblem::cameraFailed);
    EXPECT_EQ(alerts->sent.back().kind, "APP_ANSWER");
    EXPECT_EQ(push->notices.back().kind, "wrong-answer");
}

TEST_F(StoreProofTest, AGuardedStartWithNoPINStoredSaysSoAndCountsNoWrongTry) {
    armedStore();
    // The keyring lost the owner's items; the next start comes up guarded all the same.
    items["guard.pin"] = KeychainPresence::absent;
    auth->pinStored = false;
    store->finishSaving();
    store.reset();
    launchStore();
    ASSERT_TRUE(store->armed.get());
    platform::ScopedLogCapture logs;
    UUID id = unlockInHand();
    const int bursts = camera->bursts;
    const Outcome noPIN = Outcome::sentence(
        "No PIN is stored on this computer. To set one up again, log out and follow Vestagon's README.");
    for (const char* typed : {"123456", "000000"}) {
        EXPECT_EQ(pin(typed, Purpose::confirmUnlock), noPIN) << typed;
        EXPECT_EQ(store->proofStep(Purpose::confirmUnlock), 1) << "no proof passes without a stored PIN";
    }
    EXPECT_EQ(pin("123456", Purpose::turnOff), noPIN);
    EXPECT_EQ(camera->bursts, bursts) << "no wrong-try photo";
    ASSERT_EQ(store->events.get().size(), 1u) << "no attempt record";
    EXPECT_EQ(front().wrongPINs, 0);
    EXPECT_TRUE(store->armed.get());
    EXPECT_EQ(store->unlockInHand(), id);
    EXPECT_EQ(logs.messages("owner"), std::vector<std::string>{"no PIN is stored in the keyring: none can pass "
                                                               "until the set-up runs again"});
    // Unconfirmed, the unlock is alerted as an unlock, with no wrong PIN in it.
    rt.advance(60);
    ASSERT_EQ(alerts->sentFor(id), 1u);
    EXPECT_EQ(alerts->sent.back().wrongPINs, 0);
    EXPECT_EQ(alerts->sent.back().kind, std::nullopt);

    // An answer whose record went after the PIN passed is no wrong try either; the log says so once too.
    auth->pinStored = true;
    items["guard.pin"] = KeychainPresence::present;
    auth->answerStored = false;
    store->refreshSecretStates();
    EXPECT_EQ(pin("123456", Purpose::history).kind(), Outcome::Case::goOn);
    for (const char* typed : {"rex", "cat"}) {
        EXPECT_EQ(answer(typed, Purpose::history),
                  Outcome::sentence("No secret answer is stored on this computer. To set one up again, log out and "
                                    "follow Vestagon's README."));
    }
    EXPECT_EQ(camera->bursts, bursts);
    EXPECT_EQ(store->events.get().size(), 1u);
    EXPECT_EQ(logs.messages("owner").size(), 2u);
}

TEST_F(StoreProofTest, ConfirmingRemovesOrKeepsTheUnlock) {
    struct Case {
        const char* name;
        UnlockEvent::AlertState alert;
        UnlockEvent::VaultState vault;
        bool kept;
    };
    const Case cases[] = {
        {"nothing sent", UnlockEvent::AlertState::none, UnlockEvent::VaultState::none, false},
        {"in the vault", UnlockEvent::AlertState::none, UnlockEvent::VaultState::queued, false},
        {"alert queued", UnlockEvent::AlertState::queued, UnlockEvent::VaultState::none, true},
        {"alert sent", UnlockEvent::AlertState::sent, UnlockEvent::VaultState::none, true},
        {"alert rejected", UnlockEvent::AlertState::rejected, UnlockEvent::VaultState::none, true},
    };
    armedStore();
    for (const auto& c : cases) {
        rt.advance(5);
        UUID id = unlockInHand();
        testsupport::writable(store->events).modify([&](std::vector<UnlockEvent>& list) {
            list[0].alert = c.alert;
            list[0].vault = c.vault;
        });
        vaultClient->deleted.clear();
        (void)pin("123456", Purpose::confirmUnlock);
        EXPECT_EQ(answer("rex", Purpose::confirmUnlock).kind(), Outcome::Case::proved) << c.name;
        EXPECT_EQ(store->event(id) != nullptr, c.kept) << c.name;
        EXPECT_EQ(photoExists(id.uuidString() + "-0.jpg"), c.kept) << c.name;
        if (c.kept) {
            EXPECT_TRUE(store->event(id)->resolved) << c.name;
        }
        EXPECT_EQ(vaultClient->deleted.size(), c.vault != UnlockEvent::VaultState::none ? 1u : 0u) << c.name;
        EXPECT_FALSE(inFlight().alertTask() && !inFlight().alertTask().isCancelled() &&
                     !inFlight().alertTask().isFinished())
            << c.name;
        EXPECT_TRUE(store->ownerSeenThisSitting());
    }
}

TEST_F(StoreProofTest, TouchIDThatCannotBeUsedMovesOnToThePIN) {
    launchStore();
    EXPECT_EQ(store->proofStep(Purpose::action), 1);
    EXPECT_EQ(touchID(Purpose::action).kind(), Outcome::Case::goOn);
    EXPECT_EQ(store->ownerChecksOpen.get(), 0);
    EXPECT_TRUE(store->proofs.get().at(Purpose::action).fingerprintDone);
    auth->biometry = auth->biometryRecord = true;
    store->forgetProof(Purpose::action);
    EXPECT_EQ(store->proofStep(Purpose::action), 0);
    store->skipFingerprint(Purpose::action);
    EXPECT_EQ(store->proofStep(Purpose::action), 1);
}

}  // namespace
}  // namespace vestagon
