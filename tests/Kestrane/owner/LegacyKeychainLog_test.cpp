// Where the platform has no legacy keychain (Linux), the start-up move says nothing about one.
#include "Kestrane/owner/KeychainMove.h"
#include "tests/Kestrane/owner/OwnerTest.h"

using namespace vestagon;
using namespace ownertest;

namespace {

class LegacyKeychainLogTest : public OwnerTest {
protected:
    std::vector<std::string> aboutLegacy() const {
        std::vector<std::string> out;
        for (const auto& line : logs.messages("keychain"))
            if (line.find("legacy") != std::string::npos || line.find("marked moved") != std::string::npos)
                out.push_back(line);
        return out;
    }
};

}  // namespace

TEST_F(LegacyKeychainLogTest, NoLineAboutALegacyKeychainThePlatformDoesNotHave) {
    fake.legacyExists = false;
    fake.put(Fake::dataProtection, "guard.pin", "owner", bytes("record"));
    testsupport::TempDir data;
    freshInstallCleanup(data.path());
    moveLegacyKeychainItems();  // a start: nothing to move, so nothing is read
    EXPECT_EQ(aboutLegacy(), std::vector<std::string>{});
    EXPECT_TRUE(logs.contains("fresh install: 6 deletes"));
    EXPECT_FALSE(logs.contains("read guard."));
    // An item is read when it is needed, and the read is logged with the status named.
    EXPECT_TRUE(keychainRead(keychainQuery("guard.answer", "owner"), KeychainCalls::live().copy).isAbsent());
    EXPECT_TRUE(logs.contains("read guard.answer.owner absent: -25300 (item not found)"));
    EXPECT_EQ(aboutLegacy(), std::vector<std::string>{});
}

TEST_F(LegacyKeychainLogTest, WhereThereIsALegacyKeychainItsAnswersAreLogged) {
    moveLegacyKeychainItems();
    moveLegacyKeychainItems();
    auto lines = aboutLegacy();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "guard.pin.owner (legacy) absent: -25300 (item not found), marked moved"),
        lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "guard.pin.owner (legacy) not asked: marked moved"), lines.end());
}
