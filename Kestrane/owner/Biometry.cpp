#include "Kestrane/owner/Biometry.h"

#include <optional>

#include "platform/system/BiometricContext.h"

namespace vestagon {

using platform::BiometricPolicy;

namespace {

constexpr BiometricPolicy policy = BiometricPolicy::deviceOwnerAuthenticationWithBiometrics;

/// The record's bytes; none when it is absent or can't be read. Only an absent read tries the legacy move.
std::optional<Data> readRecord() {
    KeychainRead read = biometryRecordItem().read();
    if (!read.isPresent()) return std::nullopt;
    return read.bytes();
}

/// A context that offers no password button.
std::shared_ptr<platform::BiometricContext> promptContext() {
    std::shared_ptr<platform::BiometricContext> context = platform::makeBiometricContext();
    context->setLocalizedFallbackTitle("");
    return context;
}

/// Asks the context on a worker: the reader's daemon may not answer, and must not hold the main actor.
platform::Async<bool> canEvaluateOnWorker(std::shared_ptr<platform::BiometricContext> context) {
    auto asking = platform::onWorker([context] { return context->canEvaluatePolicy(policy); });
    const bool can = co_await asking;
    co_return can;
}

}  // namespace

const KeychainItem& biometryRecordItem() {
    static const KeychainItem item{"vestagon.biometry", "enrolment",
                                   std::string(platform::kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly),
                                   KeychainCalls::live()};
    return item;
}

bool canUseBiometry() { return platform::makeBiometricContext()->canEvaluatePolicy(policy); }

bool hasBiometryRecord() { return readRecord().has_value(); }

platform::Async<bool> verifyFingerprint(std::string reason) {
    // The proof may start as the guarded window appears: a keyring that does not answer must not hold it.
    auto reading = platform::onWorker(readRecord);
    std::optional<Data> record = co_await reading;
    if (!record) co_return false;
    auto context = promptContext();
    auto asking = canEvaluateOnWorker(context);
    const bool usable = co_await asking;
    if (!usable) co_return false;
    auto evaluation = context->evaluatePolicy(policy, reason);
    platform::BiometricReply reply = co_await evaluation;
    if (!reply.success) co_return false;
    std::optional<Data> state = context->evaluatedPolicyDomainState();
    co_return state&&* state == *record;
}

void saveBiometryRecord() {
    // The keychain layer logs a failed write; the old record, if any, stays.
    if (std::optional<Data> state = enrolledBiometryState()) writeBiometryRecord(*state);
}

platform::Async<void> saveBiometryRecordOffMainActor() {
    auto saving = platform::onWorker([] { saveBiometryRecord(); });
    co_await saving;
}

std::optional<Data> enrolledBiometryState() {
    auto context = platform::makeBiometricContext();
    if (!context->canEvaluatePolicy(policy)) return std::nullopt;
    return context->evaluatedPolicyDomainState();
}

bool writeBiometryRecord(const Data& state) { return biometryRecordItem().write(state); }

platform::Async<FingerprintEnrolment> enrolFingerprint(std::string reason) {
    auto context = promptContext();
    auto asking = canEvaluateOnWorker(context);
    const bool usable = co_await asking;
    if (!usable) co_return FingerprintEnrolment::notPassed;
    auto evaluation = context->evaluatePolicy(policy, reason);
    platform::BiometricReply reply = co_await evaluation;
    if (!reply.success) co_return FingerprintEnrolment::notPassed;
    std::optional<Data> state = context->evaluatedPolicyDomainState();
    if (!state) co_return FingerprintEnrolment::notPassed;
    // A passed finger whose state isn't recorded would never count as a proof: say so.
    auto writing = platform::onWorker([state = std::move(*state)] { return writeBiometryRecord(state); });
    const bool written = co_await writing;
    co_return written ? FingerprintEnrolment::enrolled : FingerprintEnrolment::notSaved;
}

std::string biometryName() {
    // The only reader this build talks to is the fingerprint daemon's.
    return "the fingerprint reader";
}

}  // namespace vestagon
