#pragma once
// Owner-proof checks answered from a script.
#include <deque>
#include <string>
#include <vector>

#include "Kestrane/owner/OwnerVerifying.h"
#include "platform/runtime/Task.h"

namespace testsupport {

class FakeOwnerVerifier final : public vestagon::OwnerVerifying {
public:
    std::string pin = "123456";
    std::string answer = "rex";
    /// When set, every PIN or answer check answers this instead of comparing.
    std::optional<vestagon::SecretCheck> pinAnswer;
    std::optional<vestagon::SecretCheck> answerAnswer;
    /// False: the keyring holds no such record, so no check can match.
    bool pinStored = true;
    bool answerStored = true;
    bool biometry = false;
    bool biometryRecord = false;
    bool fingerprintPasses = false;
    mutable int biometryRecordsSaved = 0;
    mutable int moves = 0;
    /// How long the legacy-keychain move takes on the virtual clock (the keychain may ask the person meanwhile).
    double moveSeconds = 0;
    mutable std::vector<std::string> prefixes;

    platform::Async<vestagon::SecretCheck> checkPIN(std::string prefix, std::string typed) const override {
        prefixes.push_back(prefix);
        if (pinAnswer) co_return *pinAnswer;
        if (!pinStored) co_return vestagon::SecretCheck::noRecord();
        co_return typed == pin ? vestagon::SecretCheck::match() : vestagon::SecretCheck::wrong();
    }
    platform::Async<vestagon::SecretCheck> checkAnswer(std::string prefix, std::string typed) const override {
        prefixes.push_back(prefix);
        if (answerAnswer) co_return *answerAnswer;
        if (!answerStored) co_return vestagon::SecretCheck::noRecord();
        co_return typed == answer ? vestagon::SecretCheck::match() : vestagon::SecretCheck::wrong();
    }
    bool canUseBiometry() const override { return biometry; }
    bool hasBiometryRecord() const override { return biometryRecord; }
    platform::Async<bool> verifyFingerprint(std::string) const override {
        co_return biometryRecord&& fingerprintPasses;
    }
    platform::Async<void> saveBiometryRecord() const override {
        ++biometryRecordsSaved;
        co_return;
    }
    platform::Async<void> moveOwnerItems() const override {
        ++moves;
        if (moveSeconds > 0) co_await platform::sleepFor(moveSeconds);
    }
};

}  // namespace testsupport
