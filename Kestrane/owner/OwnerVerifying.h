#pragma once
// The owner-proof checks as the store sees them: the PIN and secret-answer checks with their wrong-try lock,
// Touch ID, and the read-through that may ask the user about the owner's keychain items.
#include <string>

#include "Kestrane/owner/SecretCheck.h"
#include "platform/runtime/Task.h"

namespace vestagon {

class OwnerVerifying {
public:
    virtual ~OwnerVerifying() = default;

    /// Checks a typed PIN against the record of ("guard.pin", "owner"); counts wrong tries under `prefix`. The
    /// keychain is read off the main actor; the answer comes on it.
    virtual platform::Async<SecretCheck> checkPIN(std::string prefix, std::string pin) const = 0;
    /// Checks a typed answer, folded as answers are, against ("guard.answer", "owner"), as checkPIN does.
    virtual platform::Async<SecretCheck> checkAnswer(std::string prefix, std::string answer) const = 0;

    /// True when a biometric check can be evaluated now. It may wait on the reader's daemon: the store asks it on a
    /// worker where it reads the keychain off the main actor.
    virtual bool canUseBiometry() const = 0;
    /// True when the biometry enrolment record ("vestagon.biometry", "enrolment") reads as present. The store
    /// asks it on a worker where it reads the keychain off the main actor.
    virtual bool hasBiometryRecord() const = 0;
    /// Asks for the biometric check with `reason` as the prompt; true only when it passed and the enrolled
    /// biometry still equals the stored record. False without a prompt when there is no record.
    virtual platform::Async<bool> verifyFingerprint(std::string reason) const = 0;
    /// Stores the current enrolment state as the record, when biometry can be evaluated; otherwise nothing. The
    /// keychain is written off the main actor; resumes once it has answered.
    virtual platform::Async<void> saveBiometryRecord() const = 0;

    /// Reads the four owner items (PIN, question, answer, biometry record) through the read-through that
    /// may ask the user; runs off the main actor. The store reads the items again afterwards.
    virtual platform::Async<void> moveOwnerItems() const = 0;
};

}  // namespace vestagon
