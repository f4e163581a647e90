#include "Kestrane/owner/KeychainItem.h"

#include "Kestrane/owner/KeychainMove.h"
#include "tests/Kestrane/owner/OwnerTest.h"

using namespace vestagon;
using namespace ownertest;
using platform::LogLevel;

namespace {

class KeychainItemTest : public OwnerTest {
protected:
    KeychainItem pin{"guard.pin", "owner", std::string(platform::kSecAttrAccessibleWhenUnlockedThisDeviceOnly),
                     KeychainCalls::live()};
};

KeychainCalls::Copy answering(OSStatus status, std::optional<Data> data) {
    return [=](const KeychainDictionary&) { return std::pair{status, data}; };
}

}  // namespace

TEST_F(KeychainItemTest, ReadOutcomesFollowTheStatusTable) {
    struct Case {
        OSStatus status;
        std::optional<Data> data;
        KeychainRead expected;
        LogLevel level;
        std::string line;  // empty: nothing logged
    };
    const Case cases[] = {
        {-25300, std::nullopt, KeychainRead::absent(), LogLevel::debug,
         "read guard.pin.owner absent: -25300 (item not found)"},
        {0, Data{1, 2}, KeychainRead::present({1, 2}), LogLevel::info, ""},
        {0, std::nullopt, KeychainRead::unknown(0), LogLevel::error, "read guard.pin.owner gave no data"},
        {-25308, std::nullopt, KeychainRead::unknown(-25308), LogLevel::error,
         "read guard.pin.owner failed: -25308 (interaction not allowed)"},
        {-34018, std::nullopt, KeychainRead::unknown(-34018), LogLevel::error,
         "read guard.pin.owner failed: -34018 (missing entitlement)"},
        {-128, Data{9}, KeychainRead::unknown(-128), LogLevel::error,
         "read guard.pin.owner failed: -128 (cancelled by the user)"},
    };
    for (const auto& c : cases) {
        logs.sink().clear();
        EXPECT_EQ(keychainRead(keychainQuery("guard.pin", "owner"), answering(c.status, c.data)), c.expected)
            << c.status;
        auto records = logs.records();
        if (c.line.empty()) {
            EXPECT_TRUE(records.empty()) << c.status;
        } else {
            ASSERT_EQ(records.size(), 1u) << c.status;
            EXPECT_EQ(records[0].message, c.line);
            EXPECT_EQ(records[0].level, c.level);
            EXPECT_EQ(records[0].category, "keychain");
        }
    }
}

TEST_F(KeychainItemTest, WriteUpdatesElseAddsAndUpdatesAgainWhenAnotherWriterWasFaster) {
    // A new item: update finds nothing, add makes it with the accessibility class.
    ASSERT_TRUE(pin.write(bytes("first")));
    EXPECT_EQ(fake.log(), (std::vector<std::string>{"update dp guard.pin/owner -25300", "add dp guard.pin/owner 0"}));
    EXPECT_EQ(fake.item(Fake::dataProtection, "guard.pin", "owner")->accessible,
              platform::kSecAttrAccessibleWhenUnlockedThisDeviceOnly);
    EXPECT_TRUE(defaults().boolForKey("keychain.verified.guard.pin.owner"));

    // Another writer adds the item between our update and our add.
    fake.clearRecords();
    fake.script(Call::update, Fake::dataProtection, platform::errSecItemNotFound);
    fake.script(Call::add, Fake::dataProtection, platform::errSecDuplicateItem);
    ASSERT_TRUE(pin.write(bytes("second")));
    EXPECT_EQ(fake.log(), (std::vector<std::string>{"update dp guard.pin/owner -25300", "add dp guard.pin/owner -25299",
                                                    "update dp guard.pin/owner 0"}));
    EXPECT_EQ(fake.bytes(Fake::dataProtection, "guard.pin", "owner"), bytes("second"));
    // The update carries the accessibility on the data-protection keychain.
    EXPECT_EQ(platform::stringValue(fake.records().back().attributes, platform::kSecAttrAccessible),
              std::string(platform::kSecAttrAccessibleWhenUnlockedThisDeviceOnly));
}

TEST_F(KeychainItemTest, FailedWriteIsAFailureAndLeavesTheMarkAlone) {
    fake.script(Call::update, Fake::dataProtection, platform::errSecItemNotFound);
    fake.script(Call::add, Fake::dataProtection, platform::errSecInteractionNotAllowed);
    EXPECT_FALSE(pin.write(bytes("x")));
    EXPECT_EQ(logged(LogLevel::error),
              std::vector<std::string>{"write guard.pin.owner failed: -25308 (interaction not allowed)"});
    EXPECT_FALSE(defaults().objectForKey("keychain.verified.guard.pin.owner"));
    EXPECT_FALSE(fake.item(Fake::dataProtection, "guard.pin", "owner"));
}

TEST_F(KeychainItemTest, DeleteOfAMissingItemSucceedsAndMarksItVerified) {
    EXPECT_TRUE(pin.erase());
    EXPECT_TRUE(defaults().boolForKey("keychain.verified.guard.pin.owner"));

    fake.put(Fake::dataProtection, "guard.pin", "owner", bytes("x"));
    fake.script(Call::remove, Fake::dataProtection, platform::errSecAuthFailed);
    EXPECT_FALSE(pin.erase());
    EXPECT_EQ(logged(LogLevel::error),
              std::vector<std::string>{"delete guard.pin.owner failed: -25293 (authentication failed)"});
    EXPECT_TRUE(pin.erase());
    EXPECT_FALSE(fake.item(Fake::dataProtection, "guard.pin", "owner"));
}

TEST_F(KeychainItemTest, QueriesAreScopedToTheBundleAndLabelsNameOnlyKnownItems) {
    EXPECT_EQ(scopedService("guard.pin", std::string("com.quorix.vestagon")), "guard.pin");
    EXPECT_EQ(scopedService("guard.pin", std::string("com.quorix.vestagon.dev")), "guard.pin@com.quorix.vestagon.dev");
    EXPECT_EQ(scopedService("guard.pin", std::nullopt), "guard.pin@unnamed");

    auto query = keychainQuery("guard.pin", "owner");
    EXPECT_EQ(platform::stringValue(query, platform::kSecAttrService), "guard.pin");
    EXPECT_EQ(platform::stringValue(query, platform::kSecAttrAccessGroup), "K7R2M9Q4XV.com.quorix.vestagon");
    EXPECT_TRUE(platform::addressesDataProtection(query));
    EXPECT_FALSE(legacyKeychainQuery("guard.pin", "owner").count(platform::kSecUseDataProtectionKeychain));

    {
        ScopedKeychainProcess other({.bundleID = std::string("org.example.tool")});
        auto scoped = keychainQuery("guard.pin", "owner");
        EXPECT_EQ(platform::stringValue(scoped, platform::kSecAttrService), "guard.pin@org.example.tool");
        EXPECT_EQ(keychainItemLabel(scoped), "guard.pin.owner");
        EXPECT_FALSE(keychainMoveApplies());
    }

    EXPECT_EQ(keychainItemLabel(keychainQuery("vestagon.account", "deleting")), "vestagon.account.deleting");
    EXPECT_EQ(keychainItemLabel(legacyKeychainQuery("guard.answer", "question")), "guard.answer.question (legacy)");
    EXPECT_EQ(keychainItemLabel(keychainQuery("someone.else", "secret")), "an item");
    EXPECT_EQ(keychainItemLabel(keychainQuery("guard.pin", std::nullopt)), "an item");
}

TEST_F(KeychainItemTest, QuietLegacyCallsRunWithInteractionOffAndAskingCallsDoNot) {
    const auto& live = KeychainCalls::live();
    fake.put(Fake::legacy, "guard.pin", "owner", bytes("legacy"));
    auto legacy = legacyKeychainQuery("guard.pin", "owner");

    // Quiet: the switch is off during the call and back to what it was after, on success and on failure.
    for (bool before : {true, false}) {
        fake.setInteractionAllowed(before);
        EXPECT_EQ(live.copy(legacy).second, bytes("legacy"));
        fake.script(Call::copy, Fake::legacy, platform::errSecAuthFailed);
        EXPECT_EQ(live.copy(legacy).first, platform::errSecAuthFailed);
        EXPECT_EQ(fake.interactionAllowed(), before);
    }
    EXPECT_EQ(fake.switchDuringLegacyCalls(), std::vector<bool>(4, false));

    // Asking: the query reaches the keychain without the private key, and the switch is not touched.
    fake.clearRecords();
    auto asking = legacy;
    asking[std::string(keychainAsksKey)] = true;
    auto switched = fake.switchHistory().size();
    EXPECT_EQ(live.copy(asking).second, bytes("legacy"));
    auto sent = fake.records().back().query;
    EXPECT_FALSE(sent.count(keychainAsksKey));
    EXPECT_EQ(platform::boolValue(sent, platform::kSecReturnData), true);
    EXPECT_EQ(platform::stringValue(sent, platform::kSecMatchLimit), std::string(platform::kSecMatchLimitOne));
    EXPECT_EQ(fake.switchHistory().size(), switched);

    // While an asking read may show its prompt, quiet legacy calls fail without reaching the keychain.
    fake.clearRecords();
    {
        std::lock_guard lock(interactionLock());
        ++askingReads();
    }
    EXPECT_EQ(live.copy(legacy).first, platform::errSecInteractionNotAllowed);
    EXPECT_EQ(live.remove(legacy), platform::errSecInteractionNotAllowed);
    EXPECT_EQ(live.copy(keychainQuery("guard.pin", "owner")).first, platform::errSecItemNotFound);
    {
        std::lock_guard lock(interactionLock());
        --askingReads();
    }
    EXPECT_EQ(fake.log(), std::vector<std::string>{"copy dp guard.pin/owner -25300"});

    // A platform without the switch makes the call unchanged.
    fake.setSwitchFunctions(true, false);
    switched = fake.switchHistory().size();
    EXPECT_EQ(live.copy(legacy).second, bytes("legacy"));
    EXPECT_EQ(fake.switchHistory().size(), switched);
}

TEST(KeychainProbe, DecidesWhetherTheDataProtectionKeychainIsUsable) {
    struct Case {
        std::optional<std::string> group;
        bool provisioned;
        std::vector<OSStatus> answers;
        bool usable;
        int probes;
        int waits;
        bool faultLogged;
    };
    const Case cases[] = {
        {std::nullopt, true, {0}, false, 0, 0, false},
        {"G", true, {-25300}, true, 1, 0, false},
        {"G", true, {-34018}, true, 1, 0, true},
        {"G", false, {-25300}, true, 1, 0, false},
        {"G", false, {-34018, -25300}, true, 2, 1, false},
        {"G", false, {-34018, -34018, 0}, true, 3, 2, false},
        {"G", false, {-34018, -34018, -34018}, false, 3, 2, false},
    };
    for (const auto& c : cases) {
        platform::ScopedLogCapture logs;
        int probes = 0, waits = 0;
        bool usable = probeDataProtectionKeychain(
            c.group, c.provisioned,
            [&](const KeychainDictionary& q) {
                EXPECT_EQ(platform::stringValue(q, platform::kSecAttrService), "vestagon.probe");
                EXPECT_EQ(platform::stringValue(q, platform::kSecAttrAccessGroup), c.group);
                EXPECT_TRUE(platform::addressesDataProtection(q));
                EXPECT_FALSE(q.count(platform::kSecReturnData));
                return c.answers.at(static_cast<std::size_t>(probes++));
            },
            [&] { ++waits; });
        EXPECT_EQ(usable, c.usable);
        EXPECT_EQ(probes, c.probes);
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(
            logs.contains(
                "data protection keychain answered -34018 (missing entitlement) in a provisioned build: its reads are "
                "unknown, never the legacy keychain"),
            c.faultLogged);
    }

    using Groups = std::vector<std::string>;
    EXPECT_EQ(accessGroupFrom(platform::EntitlementValue{Groups{"A", "B"}}), "A");
    EXPECT_EQ(accessGroupFrom(platform::EntitlementValue{Groups{}}), std::nullopt);
    EXPECT_EQ(accessGroupFrom(platform::EntitlementValue{std::string("A")}), std::nullopt);
    EXPECT_EQ(accessGroupFrom(std::nullopt), std::nullopt);
}

TEST_F(KeychainItemTest, WithoutAnAccessGroupEverythingStaysInTheLegacyKeychain) {
    ScopedKeychainProcess noGroup({.accessGroup = std::nullopt, .usable = false});
    EXPECT_FALSE(platform::addressesDataProtection(keychainQuery("guard.pin", "owner")));
    fake.put(Fake::legacy, "guard.pin", "owner", bytes("legacy"));
    EXPECT_EQ(pin.read(), KeychainRead::present(bytes("legacy")));
    EXPECT_TRUE(pin.erase());
    EXPECT_FALSE(defaults().objectForKey("keychain.verified.guard.pin.owner"));
    // Nothing is moved: the read-through has nothing to do.
    fake.clearRecords();
    EXPECT_EQ(readKeychainItem("guard.pin", "owner", platform::kSecAttrAccessibleWhenUnlockedThisDeviceOnly,
                               KeychainCalls::live()),
              KeychainRead::absent());
    EXPECT_TRUE(fake.records().empty());
}
