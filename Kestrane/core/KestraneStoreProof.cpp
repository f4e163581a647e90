// The store's side of the owner proof (the proofs themselves are OwnerProofs'): the photo of every wrong try,
// and what a finished proof does for its purpose, above all the confirmation of the unlock in hand.
#include <memory>

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/KestraneStoreRoads.h"
#include "Kestrane/core/OwnerProofs.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Logger.h"

namespace vestagon {

using platform::Data;
using platform::UUID;

namespace {

platform::Logger& log() {
    static platform::Logger logger("owner");
    return logger;
}

}  // namespace

std::unique_ptr<OwnerProofs> KestraneStore::makeOwnerProofs() {
    OwnerProofs::Values values{writable(armed),
                               writable(proofs),
                               writable(hasSecretAnswer),
                               writable(secretAnswerState),
                               writable(secretQuestion),
                               writable(fingerprintOffered),
                               writable(pinIsSet),
                               writable(pinState),
                               writable(pinUnreadable),
                               writable(answerUnreadable),
                               writable(onboardingUnderWay),
                               writable(replacingUnreadablePIN),
                               writable(resumesOnboarding),
                               writable(stillCantRead),
                               writable(askingAgain)};
    OwnerProofs::Hooks hooks;
    hooks.wrongTry = [this](OwnerPurpose purpose, bool answer) { return takeWrongTryPhoto(purpose, answer); };
    hooks.proved = [this](OwnerPurpose purpose) { ownerProofDone(purpose); };
    hooks.openCheck = [this] { return openOwnerCheck(); };
    hooks.keepAlive = [this] { return std::shared_ptr<const void>(shared_from_this()); };
    return std::make_unique<OwnerProofs>(values, parts_.auth, parts_.secretItems, std::move(hooks));
}

platform::AnyCancellable KestraneStore::openOwnerCheck() {
    ownerChecksOpen = ownerChecksOpen.get() + 1;
    return platform::AnyCancellable([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->closeOwnerCheck();
    });
}

void KestraneStore::closeOwnerCheck() {
    // Each handle closes once, so a count at none here means it was changed behind the handles' backs.
    if (ownerChecksOpen.get() <= 0) {
        log().fault("owner checks: one closed while none was open");
        return;
    }
    ownerChecksOpen = ownerChecksOpen.get() - 1;
}

bool KestraneStore::biometryOffered() const { return ownerProofs_->biometryOffered(); }

int KestraneStore::proofStep(OwnerPurpose purpose) const { return ownerProofs_->step(purpose); }

platform::Async<KestraneStore::ProofOutcome> KestraneStore::proveWithFingerprint(OwnerPurpose purpose,
                                                                                 std::string reason) {
    return ownerProofs_->proveWithFingerprint(purpose, std::move(reason));
}

void KestraneStore::skipFingerprint(OwnerPurpose purpose) { ownerProofs_->skipFingerprint(purpose); }

platform::Async<KestraneStore::ProofOutcome> KestraneStore::provePIN(std::string pin, OwnerPurpose purpose) {
    return ownerProofs_->provePIN(std::move(pin), purpose);
}

platform::Async<KestraneStore::ProofOutcome> KestraneStore::proveAnswer(std::string answer, OwnerPurpose purpose) {
    return ownerProofs_->proveAnswer(std::move(answer), purpose);
}

void KestraneStore::forgetProof(OwnerPurpose purpose) { ownerProofs_->forget(purpose); }

void KestraneStore::forgetPurpose(OwnerPurpose purpose) { ownerProofs_->forget(purpose); }

platform::Async<bool> KestraneStore::takeWrongTryPhoto(OwnerPurpose purpose, bool answer) {
    auto self = shared_from_this();
    bool joinsUnlock = purpose == OwnerPurpose::confirmUnlock && currentUnlockID_.has_value();
    std::optional<UUID> remembered = joinsUnlock ? currentUnlockID_ : std::nullopt;
    std::vector<Data> photos;
    if (parts_.camera) {
        co_await parts_.camera->turns().take();
        auto burst = parts_.camera->capturePhotos(1, {}, {});
        photos = co_await burst;
        parts_.camera->turns().release();
    }
    if (joinsUnlock) {
        // The photo joins the unlock in hand, when it is still listed.
        if (!remembered || !event(*remembered)) co_return false;
        UUID id = *remembered;
        std::vector<std::string> names = parts_.vault->writePhotos(*event(id), photos);
        updateEvent(id, [&](UnlockEvent& e) {
            e.addMissingVaultPhotos();
            e.addPhotos(names, UnlockEvent::VaultPhoto::Kind::wrongPIN, parts_.now());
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
    UnlockEvent attempt = parts_.vault->newEvent(parts_.now(), photos, UnlockEvent::VaultPhoto::Kind::wrongPIN);
    attempt.photoProblem = photoProblem(photos, parts_.cameraAllowed(), attempt.photoFiles.size());
    if (answer)
        attempt.wrongAnswers = 1;
    else
        attempt.wrongPINs = 1;
    attempt.attemptOnly = true;
    events.modify([&](std::vector<UnlockEvent>& list) { list.insert(list.begin(), attempt); });
    save(armed.get());
    reportUnconfirmed(attempt.id, answer ? "wrong-answer" : "wrong-pin");
    if (parts_.notifier) parts_.notifier->notifyUnlocked(attempt.date, attempt.wrongPINs, attempt.wrongAnswers);
    co_return !attempt.photoFiles.empty();
}

void KestraneStore::ownerProofDone(OwnerPurpose purpose) {
    switch (purpose) {
        case OwnerPurpose::confirmUnlock: confirmCurrentUnlock(); break;
        case OwnerPurpose::turnOff: turnOffAfterProof(); break;
        case OwnerPurpose::history: historyUnlocked = true; break;
        case OwnerPurpose::quit: quitApproved_ = true; break;
        case OwnerPurpose::action:
        case OwnerPurpose::alarm: break;
    }
    if (ownerProved) ownerProved();
}

void KestraneStore::confirmCurrentUnlock() {
    roads_->alertWait.cancel();
    ownerProvedAt_ = parts_.now();
    if (currentUnlockID_ && parts_.alertWatch) parts_.alertWatch->cancel(*currentUnlockID_);
    if (currentUnlockID_) {
        if (const UnlockEvent* listed = event(*currentUnlockID_)) {
            UnlockEvent e = *listed;
            if (!e.trigger && !e.attemptOnly && parts_.unlockLog)
                parts_.unlockLog->record(e.id, e.date, UnlockLogEntry::Outcome::confirmed,
                                         e.wrongPINs + e.wrongAnswers);
            if (e.wrongPINs == 0 && e.wrongAnswers == 0 && e.alert == UnlockEvent::AlertState::none) {
                if (e.vault != UnlockEvent::VaultState::none && parts_.uploads) parts_.uploads->deleteEvent(e.id);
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

void KestraneStore::lockHistory() {
    historyUnlocked = false;
    ownerProofs_->forget(OwnerPurpose::history);
}

bool KestraneStore::ownerSeenThisSitting() const { return ownerProvedAt_.has_value() || armedThisSitting_; }

}  // namespace vestagon
