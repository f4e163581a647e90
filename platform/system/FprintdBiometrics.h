#pragma once
// Biometric contexts on the fingerprint daemon (net.reactivated.Fprint on the system bus).
//
// A policy can be evaluated when the daemon names a default reader and the user has fingers enrolled on
// it. An evaluation claims the reader, verifies "any" enrolled finger and releases it again; the daemon
// shows no prompt of its own, so a check that gets no final answer within the time limit counts as
// cancelled. The enrolled-biometrics state is a SHA-256 digest of the reader's name and the enrolled
// finger names as the daemon lists them: adding or removing a finger changes it, re-enrolling a finger
// under the same name does not.
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/BiometricContext.h"

namespace platform {

class FprintdBiometricContext final : public BiometricContext {
public:
    struct Options {
        /// The system bus; empty: $DBUS_SYSTEM_BUS_ADDRESS, else the standard socket.
        std::string busAddress;
        /// Seconds a verification may wait for a finger before it counts as cancelled.
        double verifyTimeLimit = 30;
        /// Milliseconds a call to the daemon may take.
        int callTimeoutMs = 3000;
    };

    /// What the daemon says about the default reader.
    struct Reader {
        QString path;
        std::string name;
        std::vector<std::string> fingers;  // sorted
    };

    FprintdBiometricContext() : FprintdBiometricContext(Options()) {}
    explicit FprintdBiometricContext(Options options);

    /// The daemon shows no prompt, so there is no fallback button to title.
    void setLocalizedFallbackTitle(std::string) override {}
    bool canEvaluatePolicy(BiometricPolicy policy, std::optional<BiometricError>* error = nullptr) override;
    BiometryType biometryType() const override { return type_; }
    std::optional<Data> evaluatedPolicyDomainState() const override { return state_; }
    Async<BiometricReply> evaluatePolicy(BiometricPolicy policy, std::string reason) override;

    /// The enrolled-biometrics state of a reader.
    static Data enrolmentState(std::string_view readerName, const std::vector<std::string>& fingers);
    /// The answer of the daemon's final VerifyStatus result.
    static BiometricReply replyFor(std::string_view verifyResult);

private:
    /// Asks the daemon for the default reader and its enrolled fingers (blocking); the reader without
    /// fingers when none are enrolled, none when there is no reader.
    static std::optional<Reader> readReader(const Options& options, std::optional<BiometricError>& error);
    void take(const std::optional<Reader>& reader);

    Options options_;
    BiometryType type_ = BiometryType::none;
    std::optional<Data> state_;
};

}  // namespace platform
