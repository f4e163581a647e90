#include "Kestrane/owner/KeychainMove.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>

#include "Kestrane/owner/LiveAuthenticator.h"
#include "platform/foundation/Files.h"
#include "tests/Kestrane/owner/OwnerTest.h"

using namespace vestagon;
using namespace ownertest;
using platform::LogLevel;

namespace {

constexpr auto whenUnlocked = platform::kSecAttrAccessibleWhenUnlockedThisDeviceOnly;

class KeychainMoveTest : public OwnerTest {
protected:
    KeychainRead quiet(std::string_view service, std::string_view account) {
        return readKeychainItem(service, account, whenUnlocked, KeychainCalls::live());
    }
    KeychainRead asking(std::string_view service, std::string_view account) {
        return readKeychainItemAsking(service, account, whenUnlocked, KeychainCalls::live());
    }
    bool verified(const std::string& service, const std::string& account) {
        return defaults().boolForKey(keychainItemKey(service, account));
    }
};

}  // namespace

TEST_F(KeychainMoveTest, ALegacyItemMovesInOrderAndItsLegacyCopyGoes) {
    fake.put(Fake::legacy, "guard.pin", "owner", bytes("record"));
    bool markedBeforeDelete = false;
    fake.setDuring([&](Call call, Fake::Store store) {
        if (call == Call::remove && store == Fake::legacy) markedBeforeDelete = verified("guard.pin", "owner");
    });

    EXPECT_EQ(quiet("guard.pin", "owner"), KeychainRead::present(bytes("record")));
    EXPECT_EQ(fake.log(), (std::vector<std::string>{
                              "copy dp guard.pin/owner -25300",    // not here
                              "copy legacy guard.pin/owner 0",     // there
                              "update dp guard.pin/owner -25300",  // the write ...
                              "add dp guard.pin/owner 0",          //
                              "copy dp guard.pin/owner 0",         // ... read back
                              "delete legacy guard.pin/owner 0",   // the legacy copy goes last
                          }));
    EXPECT_TRUE(markedBeforeDelete);
    EXPECT_EQ(fake.item(Fake::dataProtection, "guard.pin", "owner")->accessible, whenUnlocked);
    EXPECT_EQ(fake.count(Fake::legacy), 0u);

    // Present in both: the data-protection copy is read and the legacy one left alone.
    fake.put(Fake::legacy, "guard.pin", "owner", bytes("old"));
    fake.clearRecords();
    EXPECT_EQ(quiet("guard.pin", "owner"), KeychainRead::present(bytes("record")));
    EXPECT_EQ(fake.log(), std::vector<std::string>{"copy dp guard.pin/owner 0"});
}

TEST_F(KeychainMoveTest, AFailedMoveWriteHoldsTheLegacyBytesForTheRun) {
    fake.put(Fake::legacy, "guard.pin", "owner", bytes("record"));
    fake.script(Call::add, Fake::dataProtection, platform::errSecInteractionNotAllowed);

    EXPECT_EQ(quiet("guard.pin", "owner"), KeychainRead::present(bytes("record")));
    EXPECT_TRUE(logs.contains("move of guard.pin.owner (legacy) not completed: the legacy item is kept"));
    EXPECT_TRUE(fake.item(Fake::legacy, "guard.pin", "owner"));
    EXPECT_FALSE(verified("guard.pin", "owner"));

    // The held bytes answer without the legacy keychain being read again.
    fake.clearRecords();
    EXPECT_EQ(quiet("guard.pin", "owner"), KeychainRead::present(bytes("record")));
    EXPECT_EQ(fake.log(), std::vector<std::string>{"copy dp guard.pin/owner -25300"});
}

TEST_F(KeychainMoveTest, ACancelledAskingReadIsHeldUntilTheItemIsMarked) {
    fake.put(Fake::legacy, "guard.pin", "owner", bytes("record"));
    fake.put(Fake::legacy, "guard.answer", "owner", bytes("answer"));
    fake.script(Call::copy, Fake::legacy, platform::errSecUserCanceled);  // the owner cancels the prompt
    std::vector<KeychainRead> meanwhile;
    fake.setDuring([&](Call call, Fake::Store store) {
        if (call != Call::copy || store != Fake::legacy || !meanwhile.empty()) return;
        meanwhile.push_back(quiet("guard.pin", "owner"));     // the same item, being asked
        meanwhile.push_back(quiet("guard.answer", "owner"));  // another item: no quiet legacy call now
    });

    EXPECT_EQ(asking("guard.pin", "owner"), KeychainRead::unknown(platform::errSecUserCanceled));
    EXPECT_EQ(meanwhile, (std::vector<KeychainRead>{KeychainRead::unknown(platform::errSecInteractionNotAllowed),
                                                    KeychainRead::unknown(platform::errSecInteractionNotAllowed)}));
    auto records = fake.records();
    auto legacyCopies = std::count_if(records.begin(), records.end(),
                                      [](const auto& r) { return r.call == Call::copy && r.store == Fake::legacy; });
    EXPECT_EQ(legacyCopies, 1);  // only the asking read reached it
    for (const auto& r : records) EXPECT_FALSE(r.query.count(keychainAsksKey));
    EXPECT_EQ(keychainItemStatus("guard.pin", "owner"), platform::errSecUserCanceled);

    // Held: later quiet reads answer -128 without asking the legacy keychain.
    fake.clearRecords();
    EXPECT_EQ(quiet("guard.pin", "owner"), KeychainRead::unknown(platform::errSecUserCanceled));
    EXPECT_EQ(fake.log(), std::vector<std::string>{"copy dp guard.pin/owner -25300"});

    // A write here marks the item: the status and the held read go.
    KeychainItem pin{"guard.pin", "owner", std::string(whenUnlocked), KeychainCalls::live()};
    ASSERT_TRUE(pin.write(bytes("new")));
    EXPECT_EQ(keychainItemStatus("guard.pin", "owner"), std::nullopt);
    EXPECT_EQ(quiet("guard.pin", "owner"), KeychainRead::present(bytes("new")));

    // Asking again moves the other item, which the quiet read could not.
    EXPECT_EQ(asking("guard.answer", "owner"), KeychainRead::present(bytes("answer")));
}

TEST_F(KeychainMoveTest, MarkedItemsAreNeverAskedForAgain) {
    fake.put(Fake::legacy, "guard.pin", "owner", bytes("deleted here"));
    defaults().setBool("keychain.verified.guard.pin.owner", true);
    EXPECT_EQ(quiet("guard.pin", "owner"), KeychainRead::absent());
    EXPECT_TRUE(logs.contains("guard.pin.owner (legacy) not asked: marked moved"));
    EXPECT_EQ(asking("guard.pin", "owner"), KeychainRead::absent());

    // The account items' older mark counts as the verified mark.
    fake.put(Fake::legacy, "vestagon.account", "session", bytes("token"));
    defaults().setBool("keychain.moved.vestagon.account.session", true);
    EXPECT_EQ(quiet("vestagon.account", "session"), KeychainRead::absent());
    EXPECT_TRUE(verified("vestagon.account", "session"));

    // Nothing is asked of the legacy keychain for either.
    for (const auto& r : fake.records()) EXPECT_EQ(r.store, Fake::dataProtection);

    // A legacy keychain without the item marks it too.
    EXPECT_EQ(quiet("guard.answer", "question"), KeychainRead::absent());
    EXPECT_TRUE(logs.contains("guard.answer.question (legacy) absent: -25300 (item not found), marked moved"));
    EXPECT_TRUE(verified("guard.answer", "question"));
}

TEST_F(KeychainMoveTest, AnswerItemsMoveOnlyWhenTheyPairWithWhatIsHere) {
    {
        // The answer, while a different question is already here.
        ScopedKeychainProcess run;
        fake.put(Fake::legacy, "guard.answer", "owner", bytes("answer A"));
        fake.put(Fake::legacy, "guard.answer", "question", bytes("question A"));
        fake.put(Fake::dataProtection, "guard.answer", "question", bytes("question B"));
        EXPECT_EQ(quiet("guard.answer", "owner"), KeychainRead::unknown(platform::errSecDuplicateItem));
        EXPECT_EQ(keychainItemStatus("guard.answer", "owner"), platform::errSecDuplicateItem);
        EXPECT_TRUE(logs.contains(
            "guard.answer.owner (legacy) not moved: it doesn't pair with the one here, the legacy item is kept"));
        EXPECT_TRUE(fake.item(Fake::legacy, "guard.answer", "owner"));

        // It pairs once the question here is the legacy question.
        fake.put(Fake::dataProtection, "guard.answer", "question", bytes("question A"));
        EXPECT_EQ(quiet("guard.answer", "owner"), KeychainRead::present(bytes("answer A")));
    }
    (void)fake.deleteItems(keychainQuery("guard.answer", std::nullopt));
    (void)fake.deleteItems(legacyKeychainQuery("guard.answer", std::nullopt));
    {
        // The question, while an answer is here: it must be the question the defaults remember.
        ScopedKeychainProcess run;
        fake.put(Fake::legacy, "guard.answer", "question", bytes("question A"));
        fake.put(Fake::dataProtection, "guard.answer", "owner", bytes("answer B"));
        defaults().setString("guard.answer.question", "question B");
        EXPECT_EQ(quiet("guard.answer", "question"), KeychainRead::unknown(platform::errSecDuplicateItem));
        defaults().setString("guard.answer.question", "question A");
        EXPECT_EQ(quiet("guard.answer", "question"), KeychainRead::present(bytes("question A")));
    }
}

TEST_F(KeychainMoveTest, TheStartUpPassMovesTheAnswerThenItsQuestion) {
    fake.put(Fake::legacy, "guard.answer", "owner", bytes("answer"));
    fake.put(Fake::legacy, "guard.answer", "question", bytes("question"));
    fake.put(Fake::legacy, "vestagon.account", "session", bytes("token"));
    moveLegacyKeychainItems();
    EXPECT_EQ(fake.bytes(Fake::dataProtection, "guard.answer", "owner"), bytes("answer"));
    EXPECT_EQ(fake.bytes(Fake::dataProtection, "guard.answer", "question"), bytes("question"));
    EXPECT_EQ(fake.item(Fake::dataProtection, "vestagon.account", "session")->accessible,
              platform::kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly);
    EXPECT_EQ(fake.count(Fake::legacy), 0u);
    for (const auto& row : knownKeychainItems)
        EXPECT_TRUE(verified(std::string(row.service), std::string(row.account))) << row.service << row.account;
}

TEST_F(KeychainMoveTest, TheOwnersTryAgainAsksOffTheMainActor) {
    fake.put(Fake::legacy, "guard.pin", "owner", bytes("record"));
    fake.put(Fake::legacy, "vestagon.biometry", "enrolment", bytes("state"));
    bool onMain = true;
    fake.setDuring([&](Call, Fake::Store) { onMain = platform::runtime().isMainThread(); });
    runTask([]() -> platform::Async<int> {
        co_await LiveAuthenticator{}.moveOwnerItems();
        co_return 0;
    });
    EXPECT_FALSE(onMain);
    EXPECT_EQ(fake.bytes(Fake::dataProtection, "guard.pin", "owner"), bytes("record"));
    EXPECT_EQ(fake.item(Fake::dataProtection, "vestagon.biometry", "enrolment")->accessible,
              platform::kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly);
    EXPECT_TRUE(LiveAuthenticator{}.hasBiometryRecord());
    EXPECT_FALSE(LiveAuthenticator{}.canUseBiometry());
}

TEST_F(KeychainMoveTest, AFreshInstallDeletesWhatAnEarlierInstallLeft) {
    struct Case {
        std::optional<std::string> bundleID;
        bool usable;
        std::string existingKey;  // "onboarded" or "agreement.version" stored before the first start
        std::size_t deletes;
        std::string line;
    };
    const Case cases[] = {
        {"com.quorix.vestagon", true, "", 12, "fresh install: 12 deletes, 6 in the legacy keychain"},
        {"com.quorix.vestagon", false, "", 6, "fresh install: 6 deletes, 0 in the legacy keychain"},
        {"com.quorix.vestagon", true, "onboarded", 0, ""},
        {"com.quorix.vestagon", true, "agreement.version", 0, ""},
        {"com.quorix.vestagon.dev", true, "", 0, "fresh install: not the released app, nothing deleted"},
        {std::nullopt, true, "", 0, "fresh install: not the released app, nothing deleted"},
    };
    testsupport::TempDir data;
    for (const auto& c : cases) {
        ScopedKeychainProcess process_({.bundleID = c.bundleID, .usable = c.usable});
        defaults().removeObjectForKey("install.marker");
        defaults().removeObjectForKey("onboarded");
        defaults().removeObjectForKey("agreement.version");
        if (c.existingKey == "onboarded") defaults().setBool("onboarded", false);
        if (!c.existingKey.empty() && c.existingKey != "onboarded") defaults().setString(c.existingKey, "3");
        for (const char* service : {"guard.pin", "vestagon.album"}) {
            fake.put(Fake::dataProtection, service, "owner", bytes("x"));
            fake.put(Fake::legacy, service, "owner", bytes("x"));
        }
        fake.clearRecords();
        logs.sink().clear();

        freshInstallCleanup(data.path());
        EXPECT_EQ(fake.records().size(), c.deletes);
        for (const auto& r : fake.records()) EXPECT_EQ(r.call, Call::remove);
        if (c.deletes == 12) {
            EXPECT_EQ(fake.count(Fake::dataProtection) + fake.count(Fake::legacy), 0u);
        }
        EXPECT_EQ(logs.messages("keychain"),
                  c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
        EXPECT_TRUE(defaults().boolForKey("install.marker"));

        // At most once per install.
        fake.clearRecords();
        freshInstallCleanup(data.path());
        EXPECT_TRUE(fake.records().empty());
    }

    auto queries = freshInstallQueries(std::string("com.quorix.vestagon"), true, std::string("G"));
    ASSERT_EQ(queries.size(), 12u);
    EXPECT_EQ(platform::stringValue(queries[0], platform::kSecAttrService), "vestagon.account");
    EXPECT_EQ(platform::stringValue(queries[0], platform::kSecAttrAccessGroup), "G");
    EXPECT_FALSE(queries[1].count(platform::kSecUseDataProtectionKeychain));
    EXPECT_EQ(platform::stringValue(queries[11], platform::kSecAttrService), "vestagon.album");
    for (const auto& q : queries) EXPECT_FALSE(q.count(platform::kSecAttrAccount));
}

TEST_F(KeychainMoveTest, TheStartTidiesTheKeychainOffTheMainThreadAndWaitsForItOnlyAMoment) {
    testsupport::TempDir data;
    std::mutex mutex;
    std::condition_variable released;
    bool holding = false;
    bool onMain = false;
    fake.setDuring([&](Call, Fake::Store) {
        std::unique_lock lock(mutex);
        onMain = onMain || platform::runtime().isMainThread();
        released.wait(lock, [&] { return !holding; });
    });
    for (bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "a keychain that answers at once" : "a keychain that does not answer");
        defaults().removeObjectForKey("install.marker");
        fake.put(Fake::dataProtection, "guard.pin", "owner", bytes("an earlier install's PIN"));
        {
            std::lock_guard lock(mutex);
            holding = !answers;
        }
        int lateCalls = 0;

        tidyKeychainAtStart(data.path(), std::chrono::milliseconds(answers ? 10'000 : 50), [&] { ++lateCalls; });
        // One that answers is done before the start goes on; one that does not lets it go on.
        EXPECT_EQ(fake.count(Fake::dataProtection), answers ? 0u : 1u);
        {
            std::lock_guard lock(mutex);
            holding = false;
        }
        released.notify_all();
        rt.runUntilIdle();
        EXPECT_EQ(fake.count(Fake::dataProtection), 0u);
        EXPECT_TRUE(defaults().boolForKey("install.marker"));
        EXPECT_EQ(lateCalls, answers ? 0 : 1) << "the owner's items are read again after a late tidying";
    }
    EXPECT_FALSE(onMain);
}

TEST_F(KeychainMoveTest, AFirstStartThatCannotTellItIsFreshDeletesNothingAndLooksAgainNextTime) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& data)> setUp;
        std::string line;
    };
    auto suiteFile = config / "Vestagon" / "com.quorix.vestagon.json";
    auto writeSuite = [&](std::string_view text) {
        std::filesystem::create_directories(suiteFile.parent_path());
        ASSERT_TRUE(platform::writeFileAtomically(suiteFile, text));
        platform::Defaults::resetForTesting();
    };
    const Case cases[] = {
        {"the settings file is not JSON", [&](const auto&) { writeSuite("{\"install.marker\": tr"); },
         "fresh install: the settings were not read whole, nothing deleted"},
        {"the settings folder is a file",
         [&](const auto&) {
             std::filesystem::remove_all(config / "Vestagon");
             ASSERT_TRUE(platform::writeFileAtomically(config / "Vestagon", std::string_view("x")));
             platform::Defaults::resetForTesting();
         },
         "fresh install: the settings were not read whole, nothing deleted"},
        {"state.json is there",
         [&](const auto& data) {
             ASSERT_TRUE(platform::writeFileAtomically(data / "state.json", std::string_view("{}")));
         },
         "fresh install: an earlier install's data is on disk, nothing deleted"},
        {"the photos folder is there", [&](const auto& data) { std::filesystem::create_directories(data / "photos"); },
         "fresh install: an earlier install's data is on disk, nothing deleted"},
        {"the data folder is a file",
         [&](const auto& data) {
             std::filesystem::remove_all(data);
             ASSERT_TRUE(platform::writeFileAtomically(data, std::string_view("x")));
         },
         "fresh install: the data folder could not be looked at, nothing deleted"},
        {"the keychain cannot be reached",
         [&](const auto&) {
             for (int i = 0; i < 6; ++i) fake.script(Call::remove, Fake::dataProtection, platform::errSecNotAvailable);
         },
         "fresh install: the keychain could not be reached, nothing deleted"},
    };
    for (const auto& c : cases) {
        testsupport::TempDir root;
        auto data = root / "Vestagon";
        std::filesystem::create_directories(data);
        std::filesystem::remove_all(config / "Vestagon");
        platform::Defaults::resetForTesting();
        fake.put(Fake::dataProtection, "guard.pin", "owner", bytes("pin"));
        fake.put(Fake::dataProtection, "guard.answer", "owner", bytes("answer"));
        fake.put(Fake::dataProtection, "guard.answer", "question", bytes("question"));
        c.setUp(data);
        logs.sink().clear();

        freshInstallCleanup(data);
        EXPECT_EQ(fake.count(Fake::dataProtection), 3u) << c.name;
        EXPECT_EQ(logs.messages("keychain"), std::vector<std::string>{c.line}) << c.name;
        EXPECT_FALSE(defaults().objectForKey("install.marker")) << c.name;
    }
}
