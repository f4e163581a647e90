#include "Kestrane/owner/LiveAuthenticator.h"

#include <algorithm>

#include "Kestrane/owner/Biometry.h"
#include "Kestrane/owner/KeychainMove.h"

namespace vestagon {

SecretCheck LiveAuthenticator::checkPIN(const std::string& prefix, const std::string& pin) const {
    return vestagon::checkPIN(prefix, pin);
}

SecretCheck LiveAuthenticator::checkAnswer(const std::string& prefix, const std::string& answer) const {
    return vestagon::checkAnswer(prefix, answer);
}

bool LiveAuthenticator::canUseBiometry() const { return vestagon::canUseBiometry(); }

bool LiveAuthenticator::hasBiometryRecord() const { return vestagon::hasBiometryRecord(); }

platform::Async<bool> LiveAuthenticator::verifyFingerprint(std::string reason) const {
    return vestagon::verifyFingerprint(std::move(reason));
}

void LiveAuthenticator::saveBiometryRecord() const { vestagon::saveBiometryRecord(); }

platform::Async<void> LiveAuthenticator::moveOwnerItems() const {
    // The legacy keychain may wait for the user: never on the main actor.
    co_await platform::onWorker([] {
        const auto& live = KeychainCalls::live();
        for (const auto& item : ownerKeychainItems) {
            auto row = std::find_if(knownKeychainItems.begin(), knownKeychainItems.end(), [&item](const auto& known) {
                return known.service == item.first && known.account == item.second;
            });
            if (row == knownKeychainItems.end()) continue;
            (void)readKeychainItemAsking(item.first, item.second, row->accessible, live);  // the read moves the item
        }
    });
}

}  // namespace vestagon
