// The keys record and its refresh: how a record is read, when it is refused, when a fetch is due, one fetch
// shared by every caller, and the end of a set-up.
#include "tests/Kestrane/vault/WebVaultTestBed.h"

namespace vestagon {

namespace {

using platform::Json;

class WebVaultKeysTest : public WebVaultTestBed {};

}  // namespace

TEST(WebVaultKeysRecord, ReadingToleratesMissingAndNullMembersButNoWrongType) {
    struct Case {
        const char* name;
        const char* json;
        bool reads;
    };
    const Case cases[] = {
        {"empty object", "{}", true},
        {"nulls", R"({"vault":null,"orgs":null,"pending":null,"retentionDays":null,"email":null,"fetchedAt":null})",
         true},
        {"org without joinedAt", R"({"orgs":[{"orgId":"o","name":"n","keyId":"k","publicKey":"p"}]})", true},
        {"pending without dates", R"({"pending":[{"orgId":"o","name":"n"}]})", true},
        {"pending with a date that is no date", R"({"pending":[{"orgId":"o","name":"n","expiresAt":"soon"}]})", true},
        {"unknown members", R"({"extra":1,"vault":{"keyId":"k","publicKey":"p","x":2}})", true},
        {"retention as text", R"({"retentionDays":"30"})", false},
        {"org without name", R"({"orgs":[{"orgId":"o","keyId":"k","publicKey":"p"}]})", false},
        {"org name a number", R"({"orgs":[{"orgId":"o","name":5,"keyId":"k","publicKey":"p"}]})", false},
        {"joinedAt a number", R"({"orgs":[{"orgId":"o","name":"n","keyId":"k","publicKey":"p","joinedAt":3}]})", false},
        {"vault without publicKey", R"({"vault":{"keyId":"k"}})", false},
        {"fetchedAt as text", R"({"fetchedAt":"2026-01-01T00:00:00Z"})", false},
        {"orgs an object", R"({"orgs":{}})", false},
        {"not JSON", "keys", false},
        {"an array", "[]", false},
    };
    for (const Case& c : cases) EXPECT_EQ(WebVaultKeys::read(c.json).has_value(), c.reads) << c.name;

    auto defaults = WebVaultKeys::read("{}");
    EXPECT_EQ(defaults->retentionDays, 30);
    EXPECT_EQ(defaults->fetchedAt, platform::Date::distantPast());
}

TEST(WebVaultKeysRecord, TheCachedCopyReadsBackEqual) {
    TestRecipient owner, org;
    auto record = *WebVaultKeys::read(Json{{"vault", owner.vaultJson()},
                                           {"orgs", {org.orgJson("Acme")}},
                                           {"pending", {{{"orgId", "p1"}, {"name", "Bolt"}}}}}
                                          .dump());
    record.orgs[0].joinedAt = "2026-12-01T10:00:00Z";
    record.email = "owner@example.com";
    record.fetchedAt = platform::Date::fromSince2001(819'000'000.25);
    EXPECT_EQ(WebVaultKeys::read(record.json()), record);
    EXPECT_EQ(record.recipientKeys(),
              (std::vector<platform::Data>{owner.key.publicKey().x963(), org.key.publicKey().x963()}));
}

TEST(WebVaultKeysRecord, ConsistencyChecksEveryKeyAgainstItsIds) {
    TestRecipient owner, org;
    auto check = [](Json json) { return WebVaultKeys::read(json.dump())->isConsistent(); };
    Json good{{"vault", owner.vaultJson()}, {"orgs", {org.orgJson("Acme")}}};
    EXPECT_TRUE(check(good));
    EXPECT_TRUE(check(Json::object()));
    Json badKeyId = good;
    badKeyId["orgs"][0]["keyId"] = owner.keyId;
    EXPECT_FALSE(check(badKeyId));
    Json badOrgId = good;
    badOrgId["orgs"][0]["orgId"] = "not-the-org-id";
    EXPECT_FALSE(check(badOrgId));
    Json badAlphabet = good;
    badAlphabet["vault"]["publicKey"] = owner.publicText.substr(0, 80) + "+";
    EXPECT_FALSE(check(badAlphabet));
    Json notAPoint = good;
    notAPoint["vault"]["publicKey"] = VaultCrypto::base64URLEncode(platform::Data(65, 4));
    EXPECT_FALSE(check(notAPoint));
}

TEST_F(WebVaultKeysTest, AnAcceptedAnswerIsBoundToTheAccountsEmailAndStored) {
    start();
    Json answer = keysAnswer(true);
    answer["email"] = "someone@else.example";
    answerKeys(answer);
    EXPECT_EQ(run(vault->refreshKeys(true)), std::nullopt);

    ASSERT_TRUE(vault->currentKeys());
    EXPECT_EQ(vault->currentKeys()->email, email);
    EXPECT_EQ(vault->currentKeys()->fetchedAt, platform::Date::now());
    EXPECT_EQ(vault->currentKeys()->retentionDays, 30);
    auto stored = defaults->dataForKey("vault.keys");
    ASSERT_TRUE(stored);
    EXPECT_EQ(WebVaultKeys::read(std::string(stored->begin(), stored->end())), vault->keys.get());
    auto sent = sentTo("/api/vault/keys");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].request.httpMethod, "GET");
    EXPECT_EQ(sent[0].request.value("Authorization"), "Bearer tok-1");
    EXPECT_EQ(sent[0].request.timeoutInterval, 30);
}

TEST_F(WebVaultKeysTest, AnInconsistentOrUnreadableAnswerLeavesTheCacheAsItWas) {
    TestRecipient org;
    storeKeys(keysAnswer(true), 30'000);
    start();
    auto before = vault->keys.get();
    Json bad = keysAnswer(true, {{&org, "Acme"}});
    bad["orgs"][0]["keyId"] = owner.keyId;
    answerKeys(bad, 1);
    EXPECT_EQ(run(vault->refreshKeys(true)), "Something went wrong. Try again.");
    net->answer("/api/vault/keys", {.status = 200, .body = platform::dataFrom(R"({"error":"invalid_code","orgs":5})")},
                1);
    EXPECT_EQ(run(vault->refreshKeys(true)),
              "That code doesn't work. Check it, or ask your security team for a new one.");
    net->answer("/api/vault/keys", {.status = 503}, 1);
    EXPECT_EQ(run(vault->refreshKeys(true)), "The web vault isn't available right now. Try again in a little while.");
    EXPECT_EQ(vault->keys.get(), before);
}

TEST_F(WebVaultKeysTest, AnUnforcedRefreshFetchesOnlyWhenDue) {
    struct Case {
        const char* name;
        double age;
        bool pendingRequest;
        bool setupStarted;
        bool fetches;
    };
    const Case cases[] = {
        {"fresh", 21'599, false, false, false},
        {"six hours old", 21'600, false, false, true},
        {"fetched in the future", -1, false, false, true},
        {"a join request waits", 10, true, false, true},
        {"a set-up waits", 10, false, true, true},
    };
    for (const Case& c : cases) {
        Json keys = keysAnswer(true);
        if (c.pendingRequest) keys["pending"] = Json::array({{{"orgId", "p"}, {"name", "Acme"}}});
        storeKeys(keys, c.age);
        defaults->setBool("vault.setupStarted", c.setupStarted);
        start();
        answerKeys(keysAnswer(true));
        auto before = net->sent().size();
        run(vault->refreshKeys(false));
        EXPECT_EQ(net->sent().size() - before, c.fetches ? 1u : 0u) << c.name;
    }
}

TEST_F(WebVaultKeysTest, TwoCallersShareOneFetchAndItsAnswer) {
    start();
    net->answer("/api/vault/keys", {.status = 429, .hold = true});
    std::vector<std::optional<std::string>> answers;
    for (bool force : {false, true})
        platform::spawn([this, force, &answers]() -> platform::Async<void> {
            auto refresh = vault->refreshKeys(force);
            answers.push_back(co_await refresh);
        });
    rt.runUntilIdle();
    EXPECT_EQ(net->heldCount(), 1u);
    net->release();
    rt.runUntilIdle();
    EXPECT_EQ(sentTo("/api/vault/keys").size(), 1u);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], "Too many tries. Wait a little, then try again.");
    EXPECT_EQ(answers[1], answers[0]);
}

TEST_F(WebVaultKeysTest, AnAnswerForAnEmailNoLongerSignedInIsDropped) {
    start();
    net->answer("/api/vault/keys", {.status = 200, .body = body(keysAnswer(true)), .hold = true});
    std::optional<std::optional<std::string>> answer;
    platform::spawn([this, &answer]() -> platform::Async<void> {
        auto refresh = vault->refreshKeys(true);
        answer = co_await refresh;
    });
    rt.runUntilIdle();
    account->signIn("tok-2", "second@example.com");
    net->release();
    rt.runUntilIdle();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_FALSE(vault->keys.get());
    EXPECT_FALSE(defaults->objectForKey("vault.keys"));
}

TEST_F(WebVaultKeysTest, SignedOutTheFetchSendsNothing) {
    account->signOut();
    start();
    EXPECT_EQ(run(vault->refreshKeys(true)), "Sign in first.");
    EXPECT_TRUE(net->sent().empty());
}

TEST_F(WebVaultKeysTest, TheFirstVaultKeyEndsTheSetUpAndTurnsSavingOnOnce) {
    defaults->setBool("vault.setupStarted", true);
    start();
    answerKeys(keysAnswer(false), 1);
    run(vault->refreshKeysNow());
    EXPECT_TRUE(vault->setupStarted.get());
    EXPECT_FALSE(vault->wantsUploads.get());

    answerKeys(keysAnswer(true));
    run(vault->refreshKeysNow());
    EXPECT_FALSE(vault->setupStarted.get());
    EXPECT_FALSE(defaults->boolForKey("vault.setupStarted"));
    EXPECT_TRUE(vault->wantsUploads.get());
    EXPECT_TRUE(defaults->boolForKey("vault.on"));

    vault->setWantsUploads(false);
    run(vault->refreshKeysNow());
    EXPECT_FALSE(vault->wantsUploads.get());  // a vault key with no set-up waiting changes nothing
}

TEST_F(WebVaultKeysTest, MarkingStaleMakesTheKeysDueAndDoesNothingWithoutKeys) {
    start();
    vault->markKeysStale();
    EXPECT_FALSE(defaults->objectForKey("vault.keys"));

    storeKeys(keysAnswer(true));
    start();
    vault->markKeysStale();
    EXPECT_EQ(vault->keys.get()->fetchedAt, platform::Date::distantPast());
    answerKeys(keysAnswer(true));
    run(vault->refreshKeys(false));
    EXPECT_EQ(sentTo("/api/vault/keys").size(), 1u);
}

}  // namespace vestagon
