// The owner proof: Touch ID, or the PIN and then the secret answer; the photo of every wrong try; and what
// a finished proof does for its purpose, above all the confirmation of the unlock in hand.
#include <algorithm>

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/owner/UnreadableSecret.h"
#include "platform/foundation/Data.h"

namespace vestagon {

using platform::Data;
using platform::UUID;

int KestraneStore::proofStep(OwnerPurpose purpose) const {
    auto it = proofs.get().find(purpose);
    OwnerProof p = it == proofs.get().end() ? OwnerProof{} : it->second;
    if (p.touchIDPassed) return 3;
    if (collaborators_.auth && collaborators_.auth->canUseBiometry() && collaborators_.auth->hasBiometryRecord() &&
        !p.touchIDDone)
        return 0;
    if (!p.pinPassed) return 1;
    if (hasSecretAnswer.get() && !p.answerPassed) return 2;
    return 3;
}

platform::Async<KestraneStore::ProofOutcome> KestraneStore::proveWithTouchID(OwnerPurpose purpose, std::string reason) {
    auto self = shared_from_this();
    ownerChecksOpen = ownerChecksOpen.get() + 1;
    bool passed = false;
    if (collaborators_.auth && collaborators_.auth->canUseBiometry() && collaborators_.auth->hasBiometryRecord()) {
        auto check = collaborators_.auth->verifyTouchID(reason);
        passed = co_await check;
    }
    ownerChecksOpen = std::max(ownerChecksOpen.get() - 1, 0);
    setProof(purpose, [passed](OwnerProof& p) {
        p.touchIDDone = true;
        if (passed) p.touchIDPassed = true;
    });
    co_return proofFinished(purpose);
}

void KestraneStore::skipTouchID(OwnerPurpose purpose) {
    setProof(purpose, [](OwnerProof& p) { p.touchIDDone = true; });
}

platform::Async<KestraneStore::ProofOutcome> KestraneStore::provePIN(std::string pin, OwnerPurpose purpose) {
    auto self = shared_from_this();
    SecretCheck check = collaborators_.auth ? collaborators_.auth->checkPIN("guard.pin", pin)
                                            : SecretCheck::unreadable();
    platform::secureWipe(pin);
    switch (check.kind()) {
        case SecretCheck::Case::match:
            setProof(purpose, [](OwnerProof& p) { p.pinPassed = true; });
            refreshSecretStates();
            co_return proofFinished(purpose);
        case SecretCheck::Case::wrong: {
            auto photo = takeWrongTryPhoto(purpose, false);
            bool taken = co_await photo;
            co_return ProofOutcome::sentence(taken ? "Wrong PIN. Photo taken." : "Wrong PIN.");
        }
        case SecretCheck::Case::locked:
            co_return ProofOutcome::sentence("Too many wrong PINs. Try again in " + std::to_string(check.seconds()) +
                                             " seconds.");
        case SecretCheck::Case::unreadable: break;
    }
    auto why = cantReadSecret(false, purpose);
    co_return ProofOutcome::sentence(co_await why);
}

platform::Async<KestraneStore::ProofOutcome> KestraneStore::proveAnswer(std::string answer, OwnerPurpose purpose) {
    auto self = shared_from_this();
    auto it = proofs.get().find(purpose);
    if (it == proofs.get().end() || !it->second.pinPassed) {
        platform::secureWipe(answer);
        co_return ProofOutcome::sentence("Enter your Vestagon PIN first.");
    }
    SecretCheck check = collaborators_.auth ? collaborators_.auth->checkAnswer("guard.answer", answer)
                                            : SecretCheck::unreadable();
    platform::secureWipe(answer);
    switch (check.kind()) {
        case SecretCheck::Case::match: {
            auto record = proofs.get().find(purpose);
            if (record != proofs.get().end() && record->second.pinPassed)
                setProof(purpose, [](OwnerProof& p) { p.answerPassed = true; });
            co_return proofFinished(purpose);
        }
        case SecretCheck::Case::wrong: {
            auto photo = takeWrongTryPhoto(purpose, true);
            bool taken = co_await photo;
            co_return ProofOutcome::sentence(taken ? "Wrong answer. Photo taken." : "Wrong answer.");
        }
        case SecretCheck::Case::locked:
            co_return ProofOutcome::sentence("Too many wrong answers. Try again in " +
                                             std::to_string(check.seconds()) + " seconds.");
        case SecretCheck::Case::unreadable: break;
    }
    auto why = cantReadSecret(true, purpose);
    co_return ProofOutcome::sentence(co_await why);
}

platform::Async<std::string> KestraneStore::cantReadSecret(bool answer, OwnerPurpose purpose) {
    std::string sentence = answer ? "Vestagon can't read your secret answer right now."
                                  : "Vestagon can't read your PIN right now.";
    if (purpose == OwnerPurpose::confirmUnlock) {
        // The guarded window starts no keychain prompt.
        refreshSecretStates();
        co_return sentence + " Try again.";
    }
    co_await readSecretsAgain();
    co_return secretUnreadableRetryMessage(answer ? UnreadableSecret::answer : UnreadableSecret::pin,
                                           keychainUnreadable());
}

platform::Async<bool> KestraneStore::takeWrongTryPhoto(OwnerPurpose purpose, bool answer) {
    auto self = shared_from_this();
    bool joinsUnlock = purpose == OwnerPurpose::confirmUnlock && currentUnlockID_.has_value();
    std::optional<UUID> remembered = joinsUnlock ? currentUnlockID_ : std::nullopt;
    std::vector<Data> photos;
    if (collaborators_.camera) {
        co_await collaborators_.camera->turns().take();
        auto burst = collaborators_.camera->capturePhotos(1, {}, {});
        photos = co_await burst;
        collaborators_.camera->turns().release();
    }
    if (joinsUnlock) {
        // The photo joins the unlock in hand, when it is still listed.
        if (!remembered || !event(*remembered)) co_return false;
        UUID id = *remembered;
        std::vector<std::string> names = collaborators_.vault->writePhotos(*event(id), photos);
        updateEvent(id, [&](UnlockEvent& e) {
            e.addMissingVaultPhotos();
            e.addPhotos(names, UnlockEvent::VaultPhoto::Kind::wrongPIN, collaborators_.now());
            if (answer)
                ++e.wrongAnswers;
            else
                ++e.wrongPINs;
        });
        save(armed.get());
        if (event(id)->vault != UnlockEvent::VaultState::none) queueVaultPhotos(id);
        co_return !names.empty();
    }
    // A try with no unlock in hand is a record of its own, reported at once.
    UnlockEvent attempt = collaborators_.vault->newEvent(collaborators_.now(), photos,
                                                         UnlockEvent::VaultPhoto::Kind::wrongPIN);
    attempt.photoProblem = photoProblem(photos, collaborators_.cameraAllowed(), attempt.photoFiles.size());
    if (answer)
        attempt.wrongAnswers = 1;
    else
        attempt.wrongPINs = 1;
    attempt.attemptOnly = true;
    events.modify([&](std::vector<UnlockEvent>& list) { list.insert(list.begin(), attempt); });
    save(armed.get());
    reportUnconfirmed(attempt.id, answer ? "wrong-answer" : "wrong-pin");
    if (collaborators_.notifier)
        collaborators_.notifier->notifyUnlocked(attempt.date, attempt.wrongPINs, attempt.wrongAnswers);
    co_return !attempt.photoFiles.empty();
}

KestraneStore::ProofOutcome KestraneStore::proofFinished(OwnerPurpose purpose) {
    auto it = proofs.get().find(purpose);
    if (it == proofs.get().end() || proofStep(purpose) != 3) return ProofOutcome::goOn();
    bool touchID = it->second.touchIDPassed;
    forgetPurpose(purpose);
    // After the enrolled fingers change, Touch ID fails until a proof finishes without it.
    if (!touchID && collaborators_.auth) collaborators_.auth->saveBiometryRecord();
    switch (purpose) {
        case OwnerPurpose::confirmUnlock: confirmCurrentUnlock(); break;
        case OwnerPurpose::turnOff: turnOffAfterProof(); break;
        case OwnerPurpose::history: historyUnlocked = true; break;
        case OwnerPurpose::quit: quitApproved = true; break;
        case OwnerPurpose::action:
        case OwnerPurpose::alarm: break;
    }
    if (ownerProved) ownerProved();
    return ProofOutcome::proved();
}

void KestraneStore::confirmCurrentUnlock() {
    alertWait_.cancel();
    ownerProvedAt_ = collaborators_.now();
    if (currentUnlockID_ && collaborators_.alertWatch) collaborators_.alertWatch->cancel(*currentUnlockID_);
    if (currentUnlockID_) {
        if (const UnlockEvent* listed = event(*currentUnlockID_)) {
            UnlockEvent e = *listed;
            if (!e.trigger && !e.attemptOnly && collaborators_.unlockLog)
                collaborators_.unlockLog->record(e.id, e.date, UnlockLogEntry::Outcome::confirmed,
                                                 e.wrongPINs + e.wrongAnswers);
            if (e.wrongPINs == 0 && e.wrongAnswers == 0 && e.alert == UnlockEvent::AlertState::none) {
                if (e.vault != UnlockEvent::VaultState::none && collaborators_.uploads)
                    collaborators_.uploads->deleteEvent(e.id);
                removeUnlock(e.id);
            } else if (!e.resolved) {
                updateEvent(e.id, [](UnlockEvent& ev) { ev.resolved = true; });
                save(armed.get());
            }
        }
    }
    currentUnlockID_.reset();
    pendingConfirm = std::nullopt;
    forgetPurpose(OwnerPurpose::confirmUnlock);
}

void KestraneStore::turnOffAfterProof() {
    if (currentUnlockID_) confirmCurrentUnlock();
    turnOff("owner");
}

void KestraneStore::forgetProof(OwnerPurpose purpose) { forgetPurpose(purpose); }

void KestraneStore::lockHistory() {
    historyUnlocked = false;
    forgetPurpose(OwnerPurpose::history);
}

bool KestraneStore::ownerSeenThisSitting() const { return ownerProvedAt_.has_value() || armedThisSitting_; }

}  // namespace vestagon
