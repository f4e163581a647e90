#include "Kestrane/core/OwnerProofs.h"

#include <algorithm>
#include <initializer_list>

#include "Kestrane/owner/UnreadableSecret.h"
#include "platform/foundation/Data.h"

namespace vestagon {

namespace {

constexpr std::string_view pinService = "guard.pin";
constexpr std::string_view answerService = "guard.answer";

bool statusIn(const std::optional<platform::OSStatus>& status, std::initializer_list<platform::OSStatus> set) {
    if (!status) return false;
    for (auto s : set)
        if (*status == s) return true;
    return false;
}

template <class T>
void setIfChanged(platform::Published<T>& field, T value) {
    if (!(field.get() == value)) field = std::move(value);
}

}  // namespace

OwnerProofs::OwnerProofs(KestraneStore& store, const std::shared_ptr<OwnerVerifying>& auth,
                         const KestraneStore::SecretItems& secretItems, Hooks hooks)
    : store_(store), auth_(auth), secretItems_(secretItems), hooks_(std::move(hooks)) {}

// ---- Proofs ----------------------------------------------------------------------------------------------

bool OwnerProofs::biometryOffered() const { return auth_ && auth_->canUseBiometry() && auth_->hasBiometryRecord(); }

int OwnerProofs::step(Purpose purpose) const {
    auto it = store_.proofs.get().find(purpose);
    OwnerProof p = it == store_.proofs.get().end() ? OwnerProof{} : it->second;
    if (p.touchIDPassed) return 3;
    if (biometryOffered() && !p.touchIDDone) return 0;
    if (!p.pinPassed) return 1;
    if (store_.hasSecretAnswer.get() && !p.answerPassed) return 2;
    return 3;
}

platform::Async<OwnerProofs::Outcome> OwnerProofs::proveWithTouchID(Purpose purpose, std::string reason) {
    auto keep = store_.shared_from_this();
    store_.ownerChecksOpen = store_.ownerChecksOpen.get() + 1;
    bool passed = false;
    if (biometryOffered()) {
        auto check = auth_->verifyTouchID(reason);
        passed = co_await check;
    }
    store_.ownerChecksOpen = std::max(store_.ownerChecksOpen.get() - 1, 0);
    change(purpose, [passed](OwnerProof& p) {
        p.touchIDDone = true;
        if (passed) p.touchIDPassed = true;
    });
    co_return finished(purpose);
}

void OwnerProofs::skipTouchID(Purpose purpose) {
    change(purpose, [](OwnerProof& p) { p.touchIDDone = true; });
}

platform::Async<OwnerProofs::Outcome> OwnerProofs::provePIN(std::string pin, Purpose purpose) {
    auto keep = store_.shared_from_this();
    SecretCheck check = auth_ ? auth_->checkPIN(std::string(pinService), pin) : SecretCheck::unreadable();
    platform::secureWipe(pin);
    if (check.kind() == SecretCheck::Case::match) {
        change(purpose, [](OwnerProof& p) { p.pinPassed = true; });
        refreshSecretStates();
        co_return finished(purpose);
    }
    auto refusal = refused(check, false, purpose);
    co_return co_await refusal;
}

platform::Async<OwnerProofs::Outcome> OwnerProofs::proveAnswer(std::string answer, Purpose purpose) {
    auto keep = store_.shared_from_this();
    auto it = store_.proofs.get().find(purpose);
    if (it == store_.proofs.get().end() || !it->second.pinPassed) {
        platform::secureWipe(answer);
        co_return Outcome::sentence("Enter your Vestagon PIN first.");
    }
    SecretCheck check = auth_ ? auth_->checkAnswer(std::string(answerService), answer) : SecretCheck::unreadable();
    platform::secureWipe(answer);
    if (check.kind() == SecretCheck::Case::match) {
        auto record = store_.proofs.get().find(purpose);
        if (record != store_.proofs.get().end() && record->second.pinPassed)
            change(purpose, [](OwnerProof& p) { p.answerPassed = true; });
        co_return finished(purpose);
    }
    auto refusal = refused(check, true, purpose);
    co_return co_await refusal;
}

platform::Async<OwnerProofs::Outcome> OwnerProofs::refused(SecretCheck check, bool answer, Purpose purpose) {
    std::string what = answer ? "answer" : "PIN";
    switch (check.kind()) {
        case SecretCheck::Case::match: break;  // the caller records a match
        case SecretCheck::Case::wrong: {
            auto photo = hooks_.wrongTry(purpose, answer);
            bool taken = co_await photo;
            co_return Outcome::sentence("Wrong " + what + (taken ? ". Photo taken." : "."));
        }
        case SecretCheck::Case::locked:
            co_return Outcome::sentence("Too many wrong " + what + "s. Try again in " +
                                        std::to_string(check.seconds()) + " seconds.");
        case SecretCheck::Case::unreadable: break;
    }
    auto why = cantReadSecret(answer, purpose);
    co_return Outcome::sentence(co_await why);
}

void OwnerProofs::forget(Purpose purpose) {
    if (store_.proofs.get().count(purpose) == 0) return;
    store_.proofs.modify([&](std::map<Purpose, OwnerProof>& all) { all.erase(purpose); });
}

void OwnerProofs::change(Purpose purpose, const std::function<void(OwnerProof&)>& edit) {
    store_.proofs.modify([&](std::map<Purpose, OwnerProof>& all) { edit(all[purpose]); });
}

OwnerProofs::Outcome OwnerProofs::finished(Purpose purpose) {
    auto it = store_.proofs.get().find(purpose);
    if (it == store_.proofs.get().end() || step(purpose) != 3) return Outcome::goOn();
    bool touchID = it->second.touchIDPassed;
    forget(purpose);
    // After the enrolled fingers change, Touch ID fails until a proof finishes without it.
    if (!touchID && auth_) auth_->saveBiometryRecord();
    if (hooks_.proved) hooks_.proved(purpose);
    return Outcome::proved();
}

platform::Async<std::string> OwnerProofs::cantReadSecret(bool answer, Purpose purpose) {
    std::string sentence = answer ? "Vestagon can't read your secret answer right now."
                                  : "Vestagon can't read your PIN right now.";
    if (purpose == Purpose::confirmUnlock) {
        // The guarded window starts no keychain prompt.
        refreshSecretStates();
        co_return sentence + " Try again.";
    }
    co_await readSecretsAgain();
    co_return secretUnreadableRetryMessage(answer ? UnreadableSecret::answer : UnreadableSecret::pin,
                                           keychainUnreadable());
}

// ---- PIN and answer items --------------------------------------------------------------------------------

std::optional<platform::OSStatus> OwnerProofs::status(std::string_view service) const {
    return secretItems_.status ? secretItems_.status(service) : std::nullopt;
}

void OwnerProofs::refreshSecretStates() {
    if (!secretItems_.presence) return;
    KeychainPresence answer = secretItems_.presence(answerService);
    KeychainPresence pin = secretItems_.presence(pinService);
    setIfChanged(store_.secretAnswerState, answer);
    setIfChanged(store_.hasSecretAnswer, answer != KeychainPresence::absent);
    setIfChanged(store_.pinState, pin);
    setIfChanged(store_.pinIsSet, pin != KeychainPresence::absent);
    setIfChanged(store_.pinUnreadable, pin == KeychainPresence::unknown && status(pinService).has_value());
    setIfChanged(store_.answerUnreadable, answer == KeychainPresence::unknown && status(answerService).has_value());
    if (pin != KeychainPresence::unknown && answer != KeychainPresence::unknown && store_.stillCantRead.get())
        store_.stillCantRead = std::nullopt;
}

platform::Async<void> OwnerProofs::readSecretsAgain() {
    if (store_.askingAgain.get()) co_return;
    store_.askingAgain = true;
    auto keep = store_.shared_from_this();
    // The person asked for this read: the keychain may ask them to unlock it first, and the move may ask too.
    if (secretItems_.unlock) {
        auto unlocking = secretItems_.unlock();
        co_await unlocking;
    }
    if (auth_) co_await auth_->moveOwnerItems();
    store_.askingAgain = false;
    refreshSecretStates();
    if (store_.pinState.get() == KeychainPresence::unknown ||
        store_.secretAnswerState.get() == KeychainPresence::unknown) {
        std::string_view service = store_.pinState.get() == KeychainPresence::unknown ? pinService : answerService;
        store_.stillCantRead = stillUnreadableMessage(status(service));
    }
}

bool OwnerProofs::keychainUnreadable() const {
    return statusIn(status(pinService), {-25308, -25293, -128}) ||
           statusIn(status(answerService), {-25308, -25293, -128});
}

bool OwnerProofs::canChooseNewPIN() const {
    return store_.pinUnreadable.get() && biometryOffered() && statusIn(status(pinService), {-25299, -128, -25293});
}

void OwnerProofs::checkPINReplacement() {
    if (canChooseNewPIN()) store_.replacingUnreadablePIN = true;
}

bool OwnerProofs::canReplaceAnswer() const {
    return store_.answerUnreadable.get() && biometryOffered() &&
           statusIn(status(answerService), {-25299, -25293, -128});
}

int OwnerProofs::unreadableSecrets() const {
    bool pin = store_.pinState.get() == KeychainPresence::unknown;
    bool answer = store_.secretAnswerState.get() == KeychainPresence::unknown;
    if (pin && !answer) return 0;
    if (answer && !pin) return 1;
    return 2;
}

bool OwnerProofs::secretsUnreadable() const {
    return !store_.armed.get() && (store_.pinState.get() == KeychainPresence::unknown ||
                                   store_.secretAnswerState.get() == KeychainPresence::unknown);
}

void OwnerProofs::startOnboardingIfNeeded() {
    if (store_.armed.get()) return;
    if (store_.pinState.get() == KeychainPresence::absent || store_.replacingUnreadablePIN.get() ||
        store_.resumesOnboarding.get())
        store_.onboardingUnderWay = true;
}

void OwnerProofs::endOnboarding() {
    store_.onboardingUnderWay = false;
    store_.replacingUnreadablePIN = false;
    store_.resumesOnboarding = false;
}

}  // namespace vestagon
