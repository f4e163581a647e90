#pragma once
// Biometric contexts answered from a script, on virtual time; installed for as long as the object lives.
//
//   testsupport::FakeBiometrics touch;             // a reader with fingers enrolled; checks pass
//   touch.replies.push_back(platform::BiometricReply::failed(platform::BiometricError::userCancel));
//   touch.enrolled = platform::dataFrom("another finger");   // a finger was added
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Task.h"
#include "platform/system/BiometricContext.h"

namespace testsupport {

class FakeBiometrics {
public:
    /// canEvaluatePolicy answers true; otherwise it answers `unavailable`.
    bool available = true;
    platform::BiometricError unavailable = platform::BiometricError::biometryNotAvailable;
    platform::BiometryType type = platform::BiometryType::fingerprint;
    /// The enrolled state a context reports while biometry is available.
    std::optional<platform::Data> enrolled = platform::dataFrom("enrolled fingers");
    /// The answers of evaluations, in order; a check passes when none is left.
    std::deque<platform::BiometricReply> replies;
    /// Virtual seconds each evaluation takes.
    double seconds = 0;

    /// What the contexts were asked.
    int contextsMade = 0;
    std::vector<std::string> reasons;
    /// The fallback title each evaluation was made with (none: never set).
    std::vector<std::optional<std::string>> fallbackTitles;
    int evaluationsUnderWay = 0;
    /// How often the reader was asked whether it can be used on the main actor, where a daemon that does not
    /// answer would hold the program.
    int askedOnMain = 0;

    FakeBiometrics() : scope_([this] { return std::make_unique<Context>(*this); }) {}
    FakeBiometrics(const FakeBiometrics&) = delete;
    FakeBiometrics& operator=(const FakeBiometrics&) = delete;

private:
    class Context final : public platform::BiometricContext {
    public:
        explicit Context(FakeBiometrics& fake) : fake_(fake) { ++fake_.contextsMade; }
        void setLocalizedFallbackTitle(std::string title) override { fallback_ = std::move(title); }
        bool canEvaluatePolicy(platform::BiometricPolicy,
                               std::optional<platform::BiometricError>* error = nullptr) override {
            asked_ = true;
            if (platform::hasRuntime() && platform::runtime().isMainThread()) ++fake_.askedOnMain;
            if (error) *error = fake_.available ? std::nullopt : std::optional(fake_.unavailable);
            return fake_.available;
        }
        platform::BiometryType biometryType() const override {
            return asked_ ? fake_.type : platform::BiometryType::none;
        }
        std::optional<platform::Data> evaluatedPolicyDomainState() const override {
            if (!asked_ || !fake_.available) return std::nullopt;
            return fake_.enrolled;
        }
        platform::Async<platform::BiometricReply> evaluatePolicy(platform::BiometricPolicy,
                                                                 std::string reason) override {
            FakeBiometrics& fake = fake_;
            fake.reasons.push_back(reason);
            fake.fallbackTitles.push_back(fallback_);
            ++fake.evaluationsUnderWay;
            if (fake.seconds > 0) co_await platform::sleepFor(fake.seconds);
            --fake.evaluationsUnderWay;
            platform::BiometricReply reply = platform::BiometricReply::passed();
            if (!fake.replies.empty()) {
                reply = fake.replies.front();
                fake.replies.pop_front();
            }
            asked_ = true;
            co_return reply;
        }

    private:
        FakeBiometrics& fake_;
        bool asked_ = false;
        std::optional<std::string> fallback_;
    };

    platform::ScopedBiometrics scope_;
};

}  // namespace testsupport
