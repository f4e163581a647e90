#pragma once
// The fixture of the onboarding tests: the account screens' test bed (a store over fakes, the fake keychain
// behind the live calls, fake biometrics, an account over a scripted service) with the standard user
// defaults in a private folder.
#include "platform/foundation/Defaults.h"
#include "tests/Kestrane/views/account/AccountViewsTest.h"

namespace onboardingtest {

class OnboardingTest : public accountviewstest::AccountViewsTest {
protected:
    testsupport::TempDir config;
    testsupport::ScopedEnv configHome{"XDG_CONFIG_HOME", config.path().string()};

    void SetUp() override {
        platform::Defaults::resetForTesting();
        AccountViewsTest::SetUp();
    }
    void TearDown() override {
        AccountViewsTest::TearDown();
        platform::Defaults::resetForTesting();
    }

    /// Back to a fresh bed inside one test, for a table of cases: no store, no owner items, no defaults.
    void reset() {
        OwnerProofTest::TearDown();
        for (const char* service : {"guard.answer", "guard.pin"})
            (void)keychain.deleteItems(vestagon::keychainQuery(service, std::nullopt));
        keychain.clearRecords();
        keychain.setDuring(nullptr);
        statuses.clear();
        items = {{"guard.pin", vestagon::KeychainPresence::present},
                 {"guard.answer", vestagon::KeychainPresence::present}};
        platform::Defaults::resetForTesting();
    }

    platform::Defaults& standardDefaults() { return platform::Defaults::standard(); }
    std::optional<std::string> stored(const std::string& service, const std::string& account) {
        auto data = keychain.bytes(testsupport::FakeKeychain::dataProtection, service, account);
        if (!data) return std::nullopt;
        return platform::stringFrom(*data);
    }
};

}  // namespace onboardingtest
