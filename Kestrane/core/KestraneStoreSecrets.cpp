// How the store reads the PIN and secret-answer items; what it makes of them is OwnerProofs'.
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/core/OwnerProofs.h"
#include "Kestrane/owner/KeychainItem.h"
#include "Kestrane/owner/SecretAnswer.h"
#include "platform/runtime/Task.h"
#include "platform/security/Keychain.h"

namespace vestagon {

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
    items.offMainActor = [presence = items.presence](std::string_view service) {
        return platform::onWorker([presence, service = std::string(service)] { return presence(service); });
    };
    items.question = [] { return readQuestion(questionItem(), platform::Defaults::standard()); };
    items.status = [](std::string_view service) { return keychainItemStatus(service, "owner"); };
    items.unlock = []() -> platform::Async<void> {
        // The prompt waits for the person: never on the main actor.
        co_await platform::onWorker([] { (void)platform::keychain().unlockForUser(); });  // the reads after it tell
    };
    return items;
}

void KestraneStore::refreshSecretStates() { ownerProofs_->refreshSecretStates(); }

platform::Async<void> KestraneStore::readSecretStates() { return ownerProofs_->readSecretStates(); }

void KestraneStore::secretAnswerSaved() {
    refreshSecretStates();
    if (hasSecretAnswer.get()) secretAnswerRequested = false;
}

platform::Async<void> KestraneStore::readSecretsAgain() { return ownerProofs_->readSecretsAgain(); }

bool KestraneStore::keychainUnreadable() const { return ownerProofs_->keychainUnreadable(); }

bool KestraneStore::canChooseNewPIN() const { return ownerProofs_->canChooseNewPIN(); }

void KestraneStore::checkPINReplacement() { ownerProofs_->checkPINReplacement(); }

bool KestraneStore::canReplaceAnswer() const { return ownerProofs_->canReplaceAnswer(); }

int KestraneStore::unreadableSecrets() const { return ownerProofs_->unreadableSecrets(); }

bool KestraneStore::secretsUnreadable() const { return ownerProofs_->secretsUnreadable(); }

void KestraneStore::startOnboardingIfNeeded() { ownerProofs_->startOnboardingIfNeeded(); }

void KestraneStore::endOnboarding() { ownerProofs_->endOnboarding(); }

}  // namespace vestagon
