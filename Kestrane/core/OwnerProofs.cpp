#include "Kestrane/core/OwnerProofs.h"

#include <initializer_list>

#include "Kestrane/owner/OwnerVerifying.h"
#include "Kestrane/owner/UnreadableSecret.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Logger.h"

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

platform::Logger& log() {
    static platform::Logger logger("owner");
    return logger;
}

template <class T>
void setIfChanged(platform::Published<T>& field, T value) {
    if (!(field.get() == value)) field = std::move(value);
}

}  // namespace

OwnerProofs::OwnerProofs(Values values, const std::shared_ptr<OwnerVerifying>& auth,
                         const KestraneStore::SecretItems& secretItems, Hooks hooks)
    : values_(values), auth_(auth), secretItems_(secretItems), hooks_(std::move(hooks)) {}

// ---- Proofs ----------------------------------------------------------------------------------------------

bool OwnerProofs::biometryOffered() const {
    // The screens ask this as they draw: a keychain or a reader's daemon that does not answer must not hold them.
    if (secretItems_.offMainActor) return values_.fingerprintOffered.get();
    return auth_ && auth_->canUseBiometry() && auth_->hasBiometryRecord();
}

int OwnerProofs::step(Purpose purpose) const {
    auto it = values_.proofs.get().find(purpose);
    OwnerProof p = it == values_.proofs.get().end() ? OwnerProof{} : it->second;
    if (p.fingerprintPassed) return 3;
    if (biometryOffered() && !p.fingerprintDone) return 0;
    if (!p.pinPassed) return 1;
    if (values_.hasSecretAnswer.get() && !p.answerPassed) return 2;
    return 3;
}

platform::Async<OwnerProofs::Outcome> OwnerProofs::proveWithFingerprint(Purpose purpose, std::string reason) {
    auto keep = hooks_.keepAlive();
    auto prompt = hooks_.openCheck();
    bool passed = false;
    if (biometryOffered()) {
        auto check = auth_->verifyFingerprint(reason);
        passed = co_await check;
    }
    prompt.cancel();
    change(purpose, [passed](OwnerProof& p) {
        p.fingerprintDone = true;
        if (passed) p.fingerprintPassed = true;
    });
    co_return finished(purpose);
}

void OwnerProofs::skipFingerprint(Purpose purpose) {
    change(purpose, [](OwnerProof& p) { p.fingerprintDone = true; });
}

platform::Async<OwnerProofs::Outcome> OwnerProofs::provePIN(std::string pin, Purpose purpose) {
    auto keep = hooks_.keepAlive();
    SecretCheck check = SecretCheck::unreadable();
    if (auth_) {
        auto checking = auth_->checkPIN(std::string(pinService), pin);
        check = co_await checking;
    }
    platform::secureWipe(pin);
    if (check.kind() == SecretCheck::Case::match) {
        change(purpose, [](OwnerProof& p) { p.pinPassed = true; });
        // Whether an answer step follows is read anew.
        auto reading = readSecretStates();
        co_await reading;
        co_return finished(purpose);
    }
    auto refusal = refused(check, false, purpose);
    co_return co_await refusal;
}

platform::Async<OwnerProofs::Outcome> OwnerProofs::proveAnswer(std::string answer, Purpose purpose) {
    auto keep = hooks_.keepAlive();
    auto it = values_.proofs.get().find(purpose);
    if (it == values_.proofs.get().end() || !it->second.pinPassed) {
        platform::secureWipe(answer);
        co_return Outcome::sentence("Enter your Vestagon PIN first.");
    }
    SecretCheck check = SecretCheck::unreadable();
    if (auth_) {
        auto checking = auth_->checkAnswer(std::string(answerService), answer);
        check = co_await checking;
    }
    platform::secureWipe(answer);
    if (check.kind() == SecretCheck::Case::match) {
        auto record = values_.proofs.get().find(purpose);
        if (record != values_.proofs.get().end() && record->second.pinPassed)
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
        case SecretCheck::Case::noRecord: co_return Outcome::sentence(noRecord(answer));
    }
    auto why = cantReadSecret(answer, purpose);
    co_return Outcome::sentence(co_await why);
}

void OwnerProofs::forget(Purpose purpose) {
    if (values_.proofs.get().count(purpose) == 0) return;
    values_.proofs.modify([&](std::map<Purpose, OwnerProof>& all) { all.erase(purpose); });
}

void OwnerProofs::change(Purpose purpose, const std::function<void(OwnerProof&)>& edit) {
    values_.proofs.modify([&](std::map<Purpose, OwnerProof>& all) { edit(all[purpose]); });
}

OwnerProofs::Outcome OwnerProofs::finished(Purpose purpose) {
    auto it = values_.proofs.get().find(purpose);
    if (it == values_.proofs.get().end() || step(purpose) != 3) return Outcome::goOn();
    bool touchID = it->second.fingerprintPassed;
    forget(purpose);
    // After the enrolled fingers change, Touch ID fails until a proof finishes without it.
    if (!touchID && auth_) {
        // The store owns this object and lives for the write; once written the record may be new.
        platform::spawn([this, keep = hooks_.keepAlive(), auth = auth_]() -> platform::Async<void> {
            auto saving = auth->saveBiometryRecord();
            co_await saving;
            if (secretItems_.offMainActor) refreshSecretStates();
        });
    }
    if (hooks_.proved) hooks_.proved(purpose);
    return Outcome::proved();
}

std::string OwnerProofs::noRecord(bool answer) {
    // Said once while the record stays away: the owner needs it once, and a try per line would flood the log.
    bool& told = answer ? toldNoAnswer_ : toldNoPIN_;
    if (!told) {
        told = true;
        log().error("no {} is stored in the keyring: none can pass until the set-up runs again",
                    platform::Public(answer ? "secret answer" : "PIN"));
    }
    return std::string(answer ? "No secret answer" : "No PIN") +
           " is stored on this computer. To set one up again, log out and follow Vestagon's README.";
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
    if (!secretItems_.offMainActor) {
        apply(secretItems_.presence(answerService), secretItems_.presence(pinService));
        apply(otherItemsReading()());
        return;
    }
    if (readingsStarted_ == 0) apply(KeychainPresence::unknown, KeychainPresence::unknown);  // nothing read yet
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    refreshing_ = true;
    // The store owns this object and lives for the reading.
    platform::spawn([this, keep = hooks_.keepAlive()]() -> platform::Async<void> {
        do {
            refreshAgain_ = false;
            auto reading = readSecretStates();
            co_await reading;
        } while (refreshAgain_);
        refreshing_ = false;
    });
}

platform::Async<void> OwnerProofs::readSecretStates() {
    if (!secretItems_.presence) co_return;
    if (!secretItems_.offMainActor) {
        refreshSecretStates();
        co_return;
    }
    auto keep = hooks_.keepAlive();
    if (readingsStarted_ == 0) apply(KeychainPresence::unknown, KeychainPresence::unknown);
    const std::uint64_t mine = ++readingsStarted_;
    auto answerRead = secretItems_.offMainActor(answerService);
    KeychainPresence answer = co_await answerRead;
    auto pinRead = secretItems_.offMainActor(pinService);
    KeychainPresence pin = co_await pinRead;
    auto othersRead = platform::onWorker(otherItemsReading());
    OtherItems others = co_await othersRead;
    if (mine < readingApplied_) co_return;  // a later reading said more recently what is there
    readingApplied_ = mine;
    apply(answer, pin);
    apply(others);
}

std::function<OwnerProofs::OtherItems()> OwnerProofs::otherItemsReading() const {
    // Copies: the reading may run on a worker while the store changes.
    return [question = secretItems_.question, auth = auth_] {
        OtherItems found;
        if (question) found.question = question();
        // Without a record the reader is not asked: nothing could pass.
        found.fingerprintOffered = auth && auth->hasBiometryRecord() && auth->canUseBiometry();
        return found;
    };
}

void OwnerProofs::apply(const OtherItems& others) {
    setIfChanged(values_.secretQuestion, others.question);
    setIfChanged(values_.fingerprintOffered, others.fingerprintOffered);
}

void OwnerProofs::apply(KeychainPresence answer, KeychainPresence pin) {
    setIfChanged(values_.secretAnswerState, answer);
    setIfChanged(values_.hasSecretAnswer, answer != KeychainPresence::absent);
    setIfChanged(values_.pinState, pin);
    setIfChanged(values_.pinIsSet, pin != KeychainPresence::absent);
    if (pin != KeychainPresence::absent) toldNoPIN_ = false;
    if (answer != KeychainPresence::absent) toldNoAnswer_ = false;
    setIfChanged(values_.pinUnreadable, pin == KeychainPresence::unknown && status(pinService).has_value());
    setIfChanged(values_.answerUnreadable, answer == KeychainPresence::unknown && status(answerService).has_value());
    if (pin != KeychainPresence::unknown && answer != KeychainPresence::unknown && values_.stillCantRead.get())
        values_.stillCantRead = std::nullopt;
}

platform::Async<void> OwnerProofs::readSecretsAgain() {
    if (values_.askingAgain.get()) co_return;
    values_.askingAgain = true;
    auto keep = hooks_.keepAlive();
    // The person asked for this read: the keychain may ask them to unlock it first, and the move may ask too.
    if (secretItems_.unlock) {
        auto unlocking = secretItems_.unlock();
        co_await unlocking;
    }
    if (auth_) co_await auth_->moveOwnerItems();
    values_.askingAgain = false;
    auto reading = readSecretStates();
    co_await reading;
    if (values_.pinState.get() == KeychainPresence::unknown ||
        values_.secretAnswerState.get() == KeychainPresence::unknown) {
        std::string_view service = values_.pinState.get() == KeychainPresence::unknown ? pinService : answerService;
        values_.stillCantRead = stillUnreadableMessage(status(service));
    }
}

bool OwnerProofs::keychainUnreadable() const {
    return statusIn(status(pinService), {-25308, -25293, -128}) ||
           statusIn(status(answerService), {-25308, -25293, -128});
}

bool OwnerProofs::canChooseNewPIN() const {
    return values_.pinUnreadable.get() && biometryOffered() && statusIn(status(pinService), {-25299, -128, -25293});
}

void OwnerProofs::checkPINReplacement() {
    if (canChooseNewPIN()) values_.replacingUnreadablePIN = true;
}

bool OwnerProofs::canReplaceAnswer() const {
    return values_.answerUnreadable.get() && biometryOffered() &&
           statusIn(status(answerService), {-25299, -25293, -128});
}

int OwnerProofs::unreadableSecrets() const {
    bool pin = values_.pinState.get() == KeychainPresence::unknown;
    bool answer = values_.secretAnswerState.get() == KeychainPresence::unknown;
    if (pin && !answer) return 0;
    if (answer && !pin) return 1;
    return 2;
}

bool OwnerProofs::secretsUnreadable() const {
    return !values_.armed.get() && (values_.pinState.get() == KeychainPresence::unknown ||
                                    values_.secretAnswerState.get() == KeychainPresence::unknown);
}

void OwnerProofs::startOnboardingIfNeeded() {
    if (values_.armed.get()) return;
    if (values_.pinState.get() == KeychainPresence::absent || values_.replacingUnreadablePIN.get() ||
        values_.resumesOnboarding.get())
        values_.onboardingUnderWay = true;
}

void OwnerProofs::endOnboarding() {
    values_.onboardingUnderWay = false;
    values_.replacingUnreadablePIN = false;
    values_.resumesOnboarding = false;
}

}  // namespace vestagon
