// The store's picture of the PIN and secret-answer items: stored, readable now, and what a second reading
// found; the onboarding flags and the tests for replacing an unreadable secret.
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/owner/UnreadableSecret.h"
#include "platform/runtime/Task.h"
#include "platform/security/Keychain.h"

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

KestraneStore::SecretItems KestraneStore::SecretItems::live() {
    SecretItems items;
    items.presence = [](std::string_view service) {
        const KeychainCalls& calls = KeychainCalls::live();
        KeychainRead read = keychainRead(keychainQuery(service, std::string("owner")), calls.copy);
        if (read.isPresent()) return KeychainPresence::present;
        if (read.isUnknown()) return KeychainPresence::unknown;
        // Not in the data-protection keychain: the read-through may move it from the legacy one.
        KeychainItem item{std::string(service), "owner",
                          std::string(platform::kSecAttrAccessibleWhenUnlockedThisDeviceOnly), calls};
        return item.read().presence();
    };
    items.status = [](std::string_view service) { return keychainItemStatus(service, "owner"); };
    items.unlock = []() -> platform::Async<void> {
        // The prompt waits for the person: never on the main actor.
        co_await platform::onWorker([] { (void)platform::keychain().unlockForUser(); });
    };
    return items;
}

void KestraneStore::refreshSecretStates() {
    if (!collaborators_.secretItems.presence) return;
    KeychainPresence answer = collaborators_.secretItems.presence(answerService);
    KeychainPresence pin = collaborators_.secretItems.presence(pinService);
    auto status = [this](std::string_view service) {
        return collaborators_.secretItems.status ? collaborators_.secretItems.status(service) : std::nullopt;
    };
    setIfChanged(secretAnswerState, answer);
    setIfChanged(hasSecretAnswer, answer != KeychainPresence::absent);
    setIfChanged(pinState, pin);
    setIfChanged(pinIsSet, pin != KeychainPresence::absent);
    setIfChanged(pinUnreadable, pin == KeychainPresence::unknown && status(pinService).has_value());
    setIfChanged(answerUnreadable, answer == KeychainPresence::unknown && status(answerService).has_value());
    if (pin != KeychainPresence::unknown && answer != KeychainPresence::unknown && stillCantRead.get())
        stillCantRead = std::nullopt;
}

platform::Async<void> KestraneStore::readSecretsAgain() {
    if (askingAgain.get()) co_return;
    askingAgain = true;
    auto self = shared_from_this();
    // The person asked for this read: the keychain may ask them to unlock it first, and the move may ask too.
    if (collaborators_.secretItems.unlock) {
        auto unlocking = collaborators_.secretItems.unlock();
        co_await unlocking;
    }
    if (collaborators_.auth) co_await collaborators_.auth->moveOwnerItems();
    askingAgain = false;
    refreshSecretStates();
    if (pinState.get() == KeychainPresence::unknown || secretAnswerState.get() == KeychainPresence::unknown) {
        std::string_view service = pinState.get() == KeychainPresence::unknown ? pinService : answerService;
        stillCantRead = stillUnreadableMessage(
            collaborators_.secretItems.status ? collaborators_.secretItems.status(service) : std::nullopt);
    }
}

bool KestraneStore::keychainUnreadable() const {
    if (!collaborators_.secretItems.status) return false;
    return statusIn(collaborators_.secretItems.status(pinService), {-25308, -25293, -128}) ||
           statusIn(collaborators_.secretItems.status(answerService), {-25308, -25293, -128});
}

bool KestraneStore::canChooseNewPIN() const {
    if (!pinUnreadable.get() || !collaborators_.auth || !collaborators_.auth->canUseBiometry() ||
        !collaborators_.auth->hasBiometryRecord())
        return false;
    return collaborators_.secretItems.status &&
           statusIn(collaborators_.secretItems.status(pinService), {-25299, -128, -25293});
}

void KestraneStore::checkPINReplacement() {
    if (canChooseNewPIN()) replacingUnreadablePIN = true;
}

bool KestraneStore::canReplaceAnswer() const {
    if (!answerUnreadable.get() || !collaborators_.auth || !collaborators_.auth->canUseBiometry() ||
        !collaborators_.auth->hasBiometryRecord())
        return false;
    return collaborators_.secretItems.status &&
           statusIn(collaborators_.secretItems.status(answerService), {-25299, -25293, -128});
}

int KestraneStore::unreadableSecrets() const {
    bool pin = pinState.get() == KeychainPresence::unknown;
    bool answer = secretAnswerState.get() == KeychainPresence::unknown;
    if (pin && !answer) return 0;
    if (answer && !pin) return 1;
    return 2;
}

bool KestraneStore::secretsUnreadable() const {
    return !armed.get() &&
           (pinState.get() == KeychainPresence::unknown || secretAnswerState.get() == KeychainPresence::unknown);
}

void KestraneStore::startOnboardingIfNeeded() {
    if (armed.get()) return;
    if (pinState.get() == KeychainPresence::absent || replacingUnreadablePIN.get() || resumesOnboarding.get())
        onboardingUnderWay = true;
}

void KestraneStore::endOnboarding() {
    onboardingUnderWay = false;
    replacingUnreadablePIN = false;
    resumesOnboarding = false;
}

}  // namespace vestagon
