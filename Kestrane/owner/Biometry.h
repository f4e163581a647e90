#pragma once
// The fingerprint as an owner proof. The computer accepts every enrolled finger, and anyone who knows the login
// password can enrol another; so a passed check counts only while the enrolled-biometrics state equals
// the one recorded in the keychain ("vestagon.biometry", "enrolment") when the owner last proved
// themselves without it. The record is the state's raw bytes; it is never deleted here.
//
// Every prompt has an empty fallback title, so a check never offers the login password. A new
// biometric context is made for every call.
#include <optional>
#include <string>

#include "Kestrane/owner/KeychainItem.h"
#include "platform/runtime/Task.h"

namespace vestagon {

/// The biometric enrolment record, made once on first use.
const KeychainItem& biometryRecordItem();

/// Biometrics can be evaluated now. Waits on the reader's daemon: not on the main actor.
bool canUseBiometry();
/// The record reads as present (through the legacy move when absent; an unreadable record counts as none).
bool hasBiometryRecord();
/// Shows the prompt with `reason`; true only when the check passed and the enrolled state still equals
/// the record. False without a prompt when there is no record.
platform::Async<bool> verifyFingerprint(std::string reason);
/// Records the current enrolled state, when biometrics can be evaluated; a failed write keeps the old record.
void saveBiometryRecord();
/// The same from the main actor: the reader and the keychain are asked on a worker.
platform::Async<void> saveBiometryRecordOffMainActor();
/// The enrolled state now, when biometrics can be evaluated.
std::optional<Data> enrolledBiometryState();
/// Records `state`; true when the record now holds it (a failed write keeps the old record, and is logged).
bool writeBiometryRecord(const Data& state);

/// How an enrolment check ended.
enum class FingerprintEnrolment {
    /// The finger passed and its state is recorded.
    enrolled,
    /// No check could be made, or the finger did not pass.
    notPassed,
    /// The finger passed, but the record could not be written: the fingerprint will not count as a proof.
    notSaved,
};
/// Shows the prompt with `reason` and records the enrolled state, on a worker, when the finger passes.
platform::Async<FingerprintEnrolment> enrolFingerprint(std::string reason);

/// The sensor as sentences name it: "the fingerprint reader" (also without one).
std::string biometryName();

}  // namespace vestagon
