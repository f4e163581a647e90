#pragma once
// The system-backed owner verifier: the PIN and answer checks against the keychain records, Touch ID
// against the biometric enrolment record, and the asking read-through of the owner items.
#include "Kestrane/owner/OwnerVerifying.h"

namespace vestagon {

struct LiveAuthenticator final : OwnerVerifying {
    SecretCheck checkPIN(const std::string& prefix, const std::string& pin) const override;
    SecretCheck checkAnswer(const std::string& prefix, const std::string& answer) const override;
    bool canUseBiometry() const override;
    bool hasBiometryRecord() const override;
    platform::Async<bool> verifyFingerprint(std::string reason) const override;
    void saveBiometryRecord() const override;
    platform::Async<void> moveOwnerItems() const override;
};

}  // namespace vestagon
