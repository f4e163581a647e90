#pragma once
// The system-backed owner verifier: the PIN and answer checks against the keychain records, Touch ID
// against the biometric enrolment record, and the asking read-through of the owner items.
#include "Kestrane/owner/OwnerVerifying.h"

namespace vestagon {

struct LiveAuthenticator final : OwnerVerifying {
    platform::Async<SecretCheck> checkPIN(std::string prefix, std::string pin) const override;
    platform::Async<SecretCheck> checkAnswer(std::string prefix, std::string answer) const override;
    bool canUseBiometry() const override;
    bool hasBiometryRecord() const override;
    platform::Async<bool> verifyFingerprint(std::string reason) const override;
    platform::Async<void> saveBiometryRecord() const override;
    platform::Async<void> moveOwnerItems() const override;
};

}  // namespace vestagon
