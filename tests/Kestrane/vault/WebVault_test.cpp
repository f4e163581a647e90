// The client's state: what it answers about the vault for each account state, what it starts from, how it
// holds outcomes until the store listens, and what its reset forgets.
#include "tests/Kestrane/vault/WebVaultTestBed.h"

namespace vestagon {

namespace {

using platform::Json;

class WebVaultTest : public WebVaultTestBed {};

WebVaultUpload photoUpload(const platform::UUID& event, std::int64_t index) {
    WebVaultUpload u;
    u.eventID = event;
    u.index = index;
    u.photoID = platform::UUID::random();
    return u;
}

}  // namespace

TEST_F(WebVaultTest, TheVaultStateIsDerivedFromTheAccountTheCachedKeysAndTheSwitch) {
    TestRecipient org;
    struct Case {
        const char* name;
        bool signedIn;
        bool deleting;
        std::optional<Json> keys;
        std::string keysEmail;
        bool wants;
        bool current, setUp, saving, upload;
    };
    const Case cases[] = {
        {"signed out", false, false, keysAnswer(true), email, true, false, false, false, false},
        {"deletion pending", true, true, keysAnswer(true), email, true, false, false, false, false},
        {"no keys, switch on", true, false, std::nullopt, email, true, false, false, false, true},
        {"no keys, switch off", true, false, std::nullopt, email, false, false, false, false, false},
        {"no vault, one organisation", true, false, keysAnswer(false, {{&org, "Acme"}}), email, false, true, false,
         false, true},
        {"no vault, no organisation", true, false, keysAnswer(false), email, true, true, false, false, false},
        {"set up, switch off", true, false, keysAnswer(true), email, false, true, true, false, false},
        {"set up, switch on", true, false, keysAnswer(true), email, true, true, true, true, true},
        {"set up, switch off, one organisation", true, false, keysAnswer(true, {{&org, "Acme"}}), email, false, true,
         true, true, true},
        {"keys of another e-mail", true, false, keysAnswer(true), "other@example.com", true, false, false, false, true},
        {"keys of the e-mail in another case", true, false, keysAnswer(true), "Owner@example.com", false, false, false,
         false, false},
    };
    for (const Case& c : cases) {
        defaults->removeObjectForKey("vault.keys");
        if (c.keys) storeKeys(*c.keys, 0, c.keysEmail);
        defaults->setBool("vault.on", c.wants);
        if (c.signedIn)
            account->signIn("tok-1", email);
        else
            account->signOut();
        account->deleting = c.deleting;
        start();
        EXPECT_EQ(vault->currentKeys().has_value(), c.current) << c.name;
        EXPECT_EQ(vault->isSetUp(), c.setUp) << c.name;
        EXPECT_EQ(vault->isSaving(), c.saving) << c.name;
        EXPECT_EQ(vault->shouldUpload(), c.upload) << c.name;
    }
}

TEST_F(WebVaultTest, SharedWithWordsNameTheCurrentOrganisationsInOrder) {
    TestRecipient a, b;
    storeKeys(keysAnswer(true, {{&a, "Acme"}, {&b, "Bolt"}}));
    start();
    EXPECT_EQ(vault->sharedWithWords(), "Acme's and Bolt's security teams");
    account->signOut();
    EXPECT_EQ(vault->sharedWithWords(), std::nullopt);
}

TEST_F(WebVaultTest, StartReadsWhatIsReadableAndKeepsWhatIsNot) {
    const auto now = platform::Date::now();
    defaults->setBool("vault.on", true);
    defaults->setBool("vault.setupStarted", true);
    defaults->setData("vault.keys", platform::dataFrom("{\"retentionDays\": \"thirty\"}"));
    defaults->setObject("vault.pendingDeletes",
                        platform::DefaultsValue::Dictionary{
                            {"a", now.since1970() - 5.5}, {"b", "not a number"}, {"c", std::int64_t{1'600'000'000}}});
    defaults->setObject("vault.deleted", platform::DefaultsValue::Dictionary{{"old", now.since1970() - 86'400},
                                                                             {"young", now.since1970() - 86'399}});
    start();

    EXPECT_TRUE(vault->wantsUploads.get());
    EXPECT_TRUE(vault->setupStarted.get());
    EXPECT_FALSE(vault->keys.get().has_value());
    EXPECT_EQ(defaults->dataForKey("vault.keys"), platform::dataFrom("{\"retentionDays\": \"thirty\"}"));
    ASSERT_EQ(vault->pendingDeletes().size(), 2u);
    EXPECT_DOUBLE_EQ(vault->pendingDeletes().at("a").since1970(), now.since1970() - 5.5);
    EXPECT_DOUBLE_EQ(vault->pendingDeletes().at("c").since1970(), 1'600'000'000);
    ASSERT_EQ(vault->deleted().size(), 1u);
    EXPECT_TRUE(vault->deleted().count("young"));
}

TEST_F(WebVaultTest, OutcomesWaitForTheStoresHandlerAndReachItInOrder) {
    account->signOut();
    start(false);
    auto event = platform::UUID::random();
    vault->upload({photoUpload(event, 0), photoUpload(event, 1), photoUpload(event, 2)});
    rt.runUntilIdle();

    vault->onResult = [this](const WebVaultPhotoKey& key, WebVaultResult result) { results.emplace_back(key, result); };
    vault->deliverUndelivered();
    ASSERT_EQ(results.size(), 3u);
    for (std::int64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i].first, (WebVaultPhotoKey{event, i}));
        EXPECT_EQ(results[i].second, WebVaultResult::retryLater);
    }
    vault->deliverUndelivered();
    EXPECT_EQ(results.size(), 3u);  // handed out once
}

TEST_F(WebVaultTest, SigningOutKeepsTheVaultStateAndTheResetForgetsIt) {
    storeKeys(keysAnswer(true));
    defaults->setBool("vault.on", true);
    start();
    vault->deleteEvent(platform::UUID::random());
    account->signOut();
    rt.runUntilIdle();
    EXPECT_FALSE(vault->isSetUp());
    account->signIn("tok-2", email);
    EXPECT_TRUE(vault->isSaving());

    vault->reset();
    rt.runUntilIdle();
    EXPECT_FALSE(vault->keys.get().has_value());
    EXPECT_FALSE(vault->wantsUploads.get());
    EXPECT_FALSE(defaults->boolForKey("vault.on"));
    EXPECT_FALSE(defaults->objectForKey("vault.keys").has_value());
    EXPECT_TRUE(vault->pendingDeletes().empty());
    EXPECT_TRUE(defaults->dictionaryForKey("vault.pendingDeletes")->empty());
}

}  // namespace vestagon
