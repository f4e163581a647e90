#include "Kestrane/owner/LiveAuthenticator.h"

#include <algorithm>

#include "Kestrane/owner/Biometry.h"
#include "Kestrane/owner/KeychainMove.h"
#include "Kestrane/owner/SecretAnswer.h"
#include "Kestrane/owner/SecretRecord.h"
#include "platform/foundation/Data.h"

namespace vestagon {

namespace {

// The lock and the count on the main actor; the keychain read and the key derivation on a worker, so that a
// keychain that does not answer, or 210,000 rounds, never hold the main actor. The candidate is wiped on both.
platform::Async<SecretCheck> check(std::string prefix, std::string candidate, std::string_view service) {
    if (auto locked = lockedCheck(prefix)) {
        platform::secureWipe(candidate);
        co_return *locked;
    }
    auto comparing = platform::onWorker([candidate = std::move(candidate), service]() mutable {
        SecretMatch match = verifySecret(candidate, service, "owner", KeychainCalls::live());
        platform::secureWipe(candidate);
        return match;
    });
    SecretMatch match = co_await comparing;
    co_return settleCheck(prefix, match);
}

}  // namespace

platform::Async<SecretCheck> LiveAuthenticator::checkPIN(std::string prefix, std::string pin) const {
    return check(std::move(prefix), std::move(pin), "guard.pin");
}

platform::Async<SecretCheck> LiveAuthenticator::checkAnswer(std::string prefix, std::string answer) const {
    std::string candidate = normaliseAnswer(answer);
    platform::secureWipe(answer);
    return check(std::move(prefix), std::move(candidate), "guard.answer");
}

bool LiveAuthenticator::canUseBiometry() const { return vestagon::canUseBiometry(); }

bool LiveAuthenticator::hasBiometryRecord() const { return vestagon::hasBiometryRecord(); }

platform::Async<bool> LiveAuthenticator::verifyFingerprint(std::string reason) const {
    return vestagon::verifyFingerprint(std::move(reason));
}

platform::Async<void> LiveAuthenticator::saveBiometryRecord() const { return saveBiometryRecordOffMainActor(); }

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
