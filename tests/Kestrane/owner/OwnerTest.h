#pragma once
// The fixture of the owner tests: virtual clocks, user defaults in a private folder, the fake keychain
// behind the live calls, the released application with a usable data-protection keychain, and the log.
#include <gtest/gtest.h>

#include "Kestrane/owner/KeychainItem.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/Logger.h"
#include "tests/support/FakeKeychain.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace ownertest {

using Fake = testsupport::FakeKeychain;
using Call = Fake::Call;

class OwnerTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::TempDir config;
    testsupport::ScopedEnv configHome{"XDG_CONFIG_HOME", config.path().string()};
    Fake fake;
    platform::ScopedKeychain useFake{fake};
    vestagon::ScopedKeychainProcess process;
    platform::ScopedLogCapture logs;

    void SetUp() override { platform::Defaults::resetForTesting(); }
    void TearDown() override { platform::Defaults::resetForTesting(); }

    platform::Defaults& defaults() { return platform::Defaults::standard(); }

    /// The lines logged at `level`.
    std::vector<std::string> logged(platform::LogLevel level) const {
        std::vector<std::string> out;
        for (const auto& r : logs.records())
            if (r.level == level) out.push_back(r.message);
        return out;
    }
};

inline platform::Data bytes(std::string_view text) { return platform::dataFrom(text); }

}  // namespace ownertest
