#pragma once
// The fixture of the owner-proof view tests: a store over fakes whose verifier checks the PIN and the answer
// from a script and takes the biometric side from the real functions over fake biometric contexts and
// the fake keychain.
#include <functional>
#include <memory>

#include "Kestrane/owner/Biometry.h"
#include "Kestrane/owner/KeychainItem.h"
#include "Kestrane/owner/LiveAuthenticator.h"
#include "Kestrane/owner/SecretAnswer.h"
#include "Kestrane/owner/SecretRecord.h"
#include "platform/ui/Inspector.h"
#include "tests/support/FakeBiometrics.h"
#include "tests/support/FakeKeychain.h"
#include "tests/support/StoreTestBed.h"

namespace ownertest {

class ProofVerifier final : public vestagon::OwnerVerifying {
public:
    testsupport::FakeOwnerVerifier secrets;

    platform::Async<vestagon::SecretCheck> checkPIN(std::string prefix, std::string pin) const override {
        return secrets.checkPIN(std::move(prefix), std::move(pin));
    }
    platform::Async<vestagon::SecretCheck> checkAnswer(std::string prefix, std::string answer) const override {
        return secrets.checkAnswer(std::move(prefix), std::move(answer));
    }
    bool canUseBiometry() const override { return live_.canUseBiometry(); }
    bool hasBiometryRecord() const override { return live_.hasBiometryRecord(); }
    platform::Async<bool> verifyFingerprint(std::string reason) const override {
        return live_.verifyFingerprint(reason);
    }
    platform::Async<void> saveBiometryRecord() const override { return live_.saveBiometryRecord(); }
    platform::Async<void> moveOwnerItems() const override { return secrets.moveOwnerItems(); }

private:
    vestagon::LiveAuthenticator live_;
};

class OwnerProofTest : public testsupport::StoreTestBed {
protected:
    // A saved PIN or answer is derived in one round here: only the record tests pay for the real count.
    vestagon::ScopedSecretKeyRounds quickKeys{1};
    testsupport::FakeKeychain keychain;
    platform::ScopedKeychain useKeychain{keychain};
    vestagon::ScopedKeychainProcess process;
    testsupport::FakeBiometrics touch;
    std::shared_ptr<ProofVerifier> verifier = std::make_shared<ProofVerifier>();

    /// A launched store; with `biometrics` Touch ID is usable and recorded, with `answer` a secret answer
    /// (and its question) is stored, with `armed` the guard counts as on.
    /// `adjust` changes the parts before the store is made.
    void start(bool biometrics, bool answer, bool armed = false,
               const std::function<void(Store::Parts&)>& adjust = {}) {
        touch.available = biometrics;
        if (biometrics) vestagon::saveBiometryRecord();
        items["guard.answer"] = answer ? vestagon::KeychainPresence::present : vestagon::KeychainPresence::absent;
        if (answer)
            keychain.put(testsupport::FakeKeychain::dataProtection, "guard.answer", "question",
                         platform::dataFrom("What was the name of your first pet?"));
        auto c = storeParts();
        c.auth = verifier;
        c.secretItems.question = [] {
            return vestagon::readQuestion(vestagon::questionItem(), platform::Defaults::standard());
        };
        if (adjust) adjust(c);
        store = Store::make(c);
        store->launch();
        rt.runUntilIdle();
        // Only the flag: the views read nothing else of the guard being on.
        if (armed) testsupport::writable(store->armed) = true;
        Store::instance.set(store);
    }

    void TearDown() override {
        Store::instance.set(nullptr);
        StoreTestBed::TearDown();
    }

    /// Types into a field of `ui` and lets the checks run to their ends.
    void enter(platform::ui::Inspector& ui, std::string_view field, std::string text) {
        ASSERT_TRUE(ui.type(field, std::move(text)));
        settle();
    }
    void submitAnswer(platform::ui::Inspector& ui, std::string text) {
        enter(ui, "Answer", std::move(text));
        ASSERT_TRUE(ui.press("Check answer"));
        settle();
    }
    void settle() {
        rt.runUntilIdle();
        rt.advance(5);
    }
};

}  // namespace ownertest
