#pragma once
// Biometric owner checks: one context per question, as the platform's authentication contexts are made.
//
//     auto context = makeBiometricContext();
//     if (context->canEvaluatePolicy(BiometricPolicy::deviceOwnerAuthenticationWithBiometrics)) {
//         BiometricReply reply = co_await context->evaluatePolicy(policy, "Confirm it was you");
//         std::optional<Data> enrolled = context->evaluatedPolicyDomainState();
//     }
//
// The enrolled-biometrics state is an opaque value that changes whenever a finger is added or removed; it
// is filled in by canEvaluatePolicy and by a successful evaluation. The live contexts talk to the
// fingerprint daemon (FprintdBiometrics.h); without a daemon or a reader biometry is not available.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/Installable.h"
#include "platform/runtime/Task.h"

namespace platform {

/// The one policy the program evaluates: the device owner by biometrics only, never a password.
enum class BiometricPolicy { deviceOwnerAuthenticationWithBiometrics = 1 };

enum class BiometryType { none, fingerprint, opticID };

/// Why a check could not be made or did not pass, with the platform's numbers.
enum class BiometricError : int {
    authenticationFailed = -1,
    userCancel = -2,
    userFallback = -3,
    systemCancel = -4,
    biometryNotAvailable = -6,
    biometryNotEnrolled = -7,
    biometryLockout = -8,
    appCancel = -9,
    invalidContext = -10,
};

/// The answer of an evaluation: passed, or not with the reason when there is one.
struct [[nodiscard]] BiometricReply {
    bool success = false;
    std::optional<BiometricError> error;

    static BiometricReply passed() { return {true, std::nullopt}; }
    static BiometricReply failed(BiometricError why) { return {false, why}; }
    bool operator==(const BiometricReply&) const = default;
};

class BiometricContext {
public:
    virtual ~BiometricContext() = default;

    /// The title of the prompt's fallback button; empty offers none.
    virtual void setLocalizedFallbackTitle(std::string title) = 0;
    /// Whether the policy can be evaluated now; fills in biometryType() and the enrolled state. `error`,
    /// when given, receives the reason it can't.
    virtual bool canEvaluatePolicy(BiometricPolicy policy, std::optional<BiometricError>* error = nullptr) = 0;
    /// The kind of sensor, known after canEvaluatePolicy.
    virtual BiometryType biometryType() const = 0;
    /// The enrolled-biometrics state after canEvaluatePolicy or a successful evaluation; none otherwise.
    virtual std::optional<Data> evaluatedPolicyDomainState() const = 0;
    /// Asks for the owner's finger with `reason`; never blocks the main actor. The context must live until
    /// the answer has come.
    virtual Async<BiometricReply> evaluatePolicy(BiometricPolicy policy, std::string reason) = 0;
};

using BiometricContextMaker = std::function<std::unique_ptr<BiometricContext>()>;

/// A new context: from the maker a test installed, else a live one.
std::unique_ptr<BiometricContext> makeBiometricContext();

/// Installs `maker` for the life of the object (tests).
using ScopedBiometrics = Installable<BiometricContextMaker>::Scoped;

}  // namespace platform
