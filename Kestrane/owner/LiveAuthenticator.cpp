#include "Kestrane/owner/LiveAuthenticator.h"

#include <algorithm>

#include "Kestrane/owner/KeychainMove.h"

namespace vestagon {

namespace {

KeychainItem biometryItem() {
    return {"vestagon.biometry", "enrolment", std::string(platform::kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly),
            KeychainCalls::live()};
}

}  // namespace

SecretCheck LiveAuthenticator::checkPIN(const std::string& prefix, const std::string& pin) const {
    return vestagon::checkPIN(prefix, pin);
}

SecretCheck LiveAuthenticator::checkAnswer(const std::string& prefix, const std::string& answer) const {
    return vestagon::checkAnswer(prefix, answer);
}

// No fingerprint reader is used yet: biometry is not available.
bool LiveAuthenticator::canUseBiometry() const { return false; }

bool LiveAuthenticator::hasBiometryRecord() const { return biometryItem().read().isPresent(); }

platform::Async<bool> LiveAuthenticator::verifyTouchID(std::string) const {
    // Without an enrolment record there is nothing to compare with; without biometry nothing to ask.
    co_return false;
}

void LiveAuthenticator::saveBiometryRecord() const {
    // Only when biometry can be evaluated, which it can't yet.
}

platform::Async<void> LiveAuthenticator::moveOwnerItems() const {
    // The legacy keychain may wait for the user: never on the main actor.
    co_await platform::onWorker([] {
        const auto& live = KeychainCalls::live();
        for (const auto& [service, account] : ownerKeychainItems) {
            auto row = std::find_if(knownKeychainItems.begin(), knownKeychainItems.end(), [&](const auto& known) {
                return known.service == service && known.account == account;
            });
            if (row == knownKeychainItems.end()) continue;
            readKeychainItemAsking(service, account, row->accessible, live);
        }
    });
}

}  // namespace vestagon
