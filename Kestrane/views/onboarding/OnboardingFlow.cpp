#include "Kestrane/views/onboarding/OnboardingFlow.h"

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/owner/Biometry.h"
#include "Kestrane/owner/KeychainItem.h"
#include "Kestrane/owner/SecretCheck.h"
#include "Kestrane/owner/SecretRecord.h"
#include "Kestrane/owner/WeakPIN.h"
#include "Kestrane/views/onboarding/SecretCopy.h"
#include "platform/foundation/Data.h"

namespace vestagon {

namespace {

constexpr std::string_view pinService = "guard.pin";
constexpr std::string_view pinAccount = "owner";

/// Derives the PIN's record and writes it. On a worker: the derivation takes its rounds, and the keyring may
/// not answer.
bool writePIN(const std::string& pin) {
    std::optional<platform::Data> record = makeSecretRecord(pin);
    if (!record) return false;
    const auto& calls = KeychainCalls::live();
    const bool written = keychainWrite(*record, keychainQuery(pinService, std::string(pinAccount)),
                                       platform::kSecAttrAccessibleWhenUnlockedThisDeviceOnly, calls.update, calls.add);
    platform::secureWipe(*record);
    return written;
}

}  // namespace

std::shared_ptr<OnboardingFlow> OnboardingFlow::make(bool resumes, std::function<void()> done, Parts parts) {
    auto flow = std::shared_ptr<OnboardingFlow>(new OnboardingFlow(std::move(done), std::move(parts)));
    if (resumes)
        flow->step = Step::checkFingerprint;
    else if (flow->parts_.store->replacingUnreadablePIN.get())
        flow->step = Step::choosePIN;
    return flow;
}

OnboardingFlow::OnboardingFlow(std::function<void()> done, Parts parts)
    : done_(std::move(done)), parts_(std::move(parts)) {}

OnboardingFlow::~OnboardingFlow() { forgetPINs(); }

void OnboardingFlow::clear(std::optional<std::string>& pin) {
    if (pin) platform::secureWipe(*pin);
    pin.reset();
}

void OnboardingFlow::forgetPINs() {
    clear(firstPIN_);
    clear(chosenPIN_);
}

void OnboardingFlow::askForCamera() {
    platform::spawn([self = shared_from_this()]() -> platform::Async<void> {
        auto asking = self->parts_.devices->requestAccess(platform::CaptureMedia::video);
        const bool granted = co_await asking;
        self->step = granted ? Step::choosePIN : Step::cameraDenied;
    });
}

void OnboardingFlow::continueWithoutCamera() {
    if (step.get() == Step::cameraDenied) step = Step::choosePIN;
}

std::optional<std::string> OnboardingFlow::pinEntered(const std::string& pin) {
    if (!firstPIN_) {
        if (isWeakPIN(pin)) return std::string(weakPIN);
        objectWillChange.send(platform::Unit{});
        firstPIN_ = pin;
        return std::string();
    }
    if (pin == *firstPIN_) {
        chosenPIN_ = pin;
        problem = std::nullopt;
        step = Step::differentFromPhone;
        return std::nullopt;
    }
    objectWillChange.send(platform::Unit{});
    clear(firstPIN_);
    return std::string(mismatch);
}

void OnboardingFlow::chooseAnotherPIN(std::optional<std::string> message) {
    objectWillChange.send(platform::Unit{});
    forgetPINs();
    problem = std::move(message);
    step = Step::choosePIN;
}

std::string OnboardingFlow::readFailureText() const {
    const auto& store = *parts_.store;
    std::string text = store.pinUnreadable.get() ? "Vestagon found a PIN from an earlier version on this computer "
                                                   "but can't read it. "
                                                 : "Vestagon can't read your PIN right now. ";
    return text + (store.keychainUnreadable() ? "Try again and type your keyring's password when your desktop asks."
                                              : "Try again.");
}

platform::Async<void> OnboardingFlow::savePIN() {
    if (saving.get()) co_return;
    saving = true;
    auto self = shared_from_this();
    auto store = parts_.store;
    auto reading = store->readSecretStates();
    co_await reading;
    if (store->pinState.get() == KeychainPresence::unknown && !store->replacingUnreadablePIN.get()) {
        auto asking = store->readSecretsAgain();
        co_await asking;
    }
    const KeychainPresence pin = store->pinState.get();
    if (pin == KeychainPresence::present) {
        if (done_) done_();
        saving = false;
        co_return;
    }
    if (pin == KeychainPresence::unknown && !(store->replacingUnreadablePIN.get() && store->pinUnreadable.get())) {
        problem = readFailureText();
        saving = false;
        co_return;
    }
    bool written = false;
    if (chosenPIN_) {
        auto writing = platform::onWorker([pin = secretCopy(*chosenPIN_)] { return writePIN(*pin); });
        written = co_await writing;
    }
    if (!written) {
        chooseAnotherPIN(std::string(notSaved));
        saving = false;
        co_return;
    }
    markKeychainItemVerified(pinService, pinAccount);
    clearWrongTries(pinService);
    auto recording = saveBiometryRecordOffMainActor();
    co_await recording;
    auto readingAgain = store->readSecretStates();
    co_await readingAgain;
    // Both entries go, not only the one that was saved.
    objectWillChange.send(platform::Unit{});
    forgetPINs();
    problem = std::nullopt;
    if (store->replacingUnreadablePIN.get() && store->secretAnswerState.get() == KeychainPresence::present) {
        if (done_) done_();
    } else {
        step = Step::secretAnswer;
    }
    saving = false;
}

void OnboardingFlow::secretAnswerSaved() {
    auto& store = *parts_.store;
    store.secretAnswerSaved();
    if (store.replacingUnreadablePIN.get())
        finish();
    else
        step = Step::checkFingerprint;
}

void OnboardingFlow::fingerprintChecked() {
    if (!(parts_.signedIn && parts_.signedIn()))
        step = Step::account;
    else if (parts_.store->armed.get())
        finish();
    else
        step = Step::tryIt;
}

void OnboardingFlow::accountOffered() {
    if (parts_.store->armed.get())
        finish();
    else
        step = Step::tryIt;
}

void OnboardingFlow::finish() {
    if (done_) done_();
}

}  // namespace vestagon
