// The organisation requests and the set-up link: what each sends, what each answer becomes, and the keys
// refresh that follows a success; and that every answer, the keys' too, is read off the main thread.
#include <functional>

#include "platform/foundation/Json.h"
#include "tests/Kestrane/vault/WebVaultTestBed.h"

namespace vestagon {

namespace {

using platform::Json;

class WebVaultRequestsTest : public WebVaultTestBed {
protected:
    Json lastBody(const std::string& path) const {
        auto sent = sentTo(path);
        if (sent.empty()) return nullptr;
        return Json::parse(sent.back().body.begin(), sent.back().body.end());
    }
};

}  // namespace

TEST_F(WebVaultRequestsTest, ALookupSendsTheCleanedCodeAndReadsThePreview) {
    start();
    net->answer("/api/vault/org/lookup",
                {.status = 200, .body = platform::dataFrom(R"({"orgId":"o-1","name":"Acme","x":1})")});
    for (const char* typed : {"abcd efgh jk12", "ABCD-EFGH-JK12", "abcdefghjk12"}) {
        auto [preview, problem] = run(vault->lookup(typed));
        EXPECT_EQ(preview, (WebVault::OrgPreview{"o-1", "Acme", "ABCDEFGHJK12"})) << typed;
        EXPECT_EQ(lastBody("/api/vault/org/lookup"), Json({{"code", "ABCDEFGHJK12"}})) << typed;
        EXPECT_EQ(problem, std::nullopt) << typed;
    }
    auto sent = sentTo("/api/vault/org/lookup").back();
    EXPECT_EQ(sent.request.url.absoluteString(), "https://vault.test/api/vault/org/lookup");
    EXPECT_EQ(sent.request.httpMethod, "POST");
    EXPECT_EQ(sent.request.value("Authorization"), "Bearer tok-1");
    EXPECT_EQ(sent.request.value("Content-Type"), "application/json");
    EXPECT_EQ(sent.request.timeoutInterval, 30);
}

TEST_F(WebVaultRequestsTest, ALookupFailsWithOneSentence) {
    struct Case {
        const char* name;
        bool signedIn;
        const char* code;
        int status;
        const char* reply;
        std::string problem;
        bool sends;
    };
    const Case cases[] = {
        {"signed out", false, "ABCDEFGHJK12", 200, "{}", "Sign in first.", false},
        {"eleven", true, "ABCD-EFGH-JK1", 200, "{}",
         "Invite codes have 12 letters and numbers. Check yours and try again.", false},
        {"thirteen", true, "ABCD-EFGH-JK123", 200, "{}",
         "Invite codes have 12 letters and numbers. Check yours and try again.", false},
        {"empty", true, "", 200, "{}", "Invite codes have 12 letters and numbers. Check yours and try again.", false},
        {"no name", true, "ABCDEFGHJK12", 200, R"({"orgId":"o"})", "Something went wrong. Try again.", true},
        {"full", true, "ABCDEFGHJK12", 409, R"({"error":"org_full"})",
         "This organisation has no free places left. Ask its security team to add one, then try again.", true},
    };
    for (const Case& c : cases) {
        if (c.signedIn)
            account->signIn("tok-1", email);
        else
            account->signOut();
        start();
        net->clearAnswers();
        net->answer("/api/vault/org/lookup", {.status = c.status, .body = platform::dataFrom(c.reply)});
        auto before = net->sent().size();
        auto [preview, problem] = run(vault->lookup(c.code));
        EXPECT_FALSE(preview) << c.name;
        EXPECT_EQ(problem, c.problem) << c.name;
        EXPECT_EQ(net->sent().size() - before, c.sends ? 1u : 0u) << c.name;
    }
}

TEST_F(WebVaultRequestsTest, AJoinSendsTheCodeAsGivenAndATrimmedNameThenRefreshesTheKeys) {
    start();
    answerKeys(keysAnswer(true));
    net->answer("/api/vault/org/join", {.status = 200, .body = platform::dataFrom(R"({"orgId":"o-1","name":"Acme"})")});
    struct Case {
        const char* device;
        const char* sent;
    };
    for (const Case& c : {Case{"   ", "Mac"}, Case{" Desk Mac\n", "Desk Mac"}}) {
        auto [reply, problem] = run(vault->join("Acme", "abcd-efgh", c.device));
        EXPECT_EQ(reply, (WebVault::JoinReply{"o-1", "Acme", std::nullopt, std::nullopt}));
        EXPECT_EQ(problem, std::nullopt);
        EXPECT_EQ(lastBody("/api/vault/org/join"), Json({{"code", "abcd-efgh"}, {"deviceName", c.sent}}));
    }
    EXPECT_EQ(sentTo("/api/vault/org/join").back().request.url.absoluteString(),
              "https://vault.test/api/vault/org/join");
    EXPECT_EQ(sentTo("/api/vault/keys").size(), 2u);

    net->clearAnswers();
    net->answer("/api/vault/org/join", {.status = 409, .body = platform::dataFrom(R"({"error":"org_full"})")});
    auto [none, full] = run(vault->join("Acme", "ABCDEFGHJK12", "Mac"));
    EXPECT_FALSE(none);
    EXPECT_EQ(full, "Acme has no free places left. Ask its security team to add one, then try again.");
    EXPECT_EQ(sentTo("/api/vault/keys").size(), 2u);
}

TEST_F(WebVaultRequestsTest, LeavingSendsTheIdAndRefreshesTheKeysOnlyOnSuccess) {
    start();
    answerKeys(keysAnswer(true));
    net->answer("/api/vault/org/leave", {.status = 200}, 1);
    EXPECT_EQ(run(vault->leave("o-1")), std::nullopt);
    EXPECT_EQ(lastBody("/api/vault/org/leave"), Json({{"orgId", "o-1"}}));
    EXPECT_EQ(sentTo("/api/vault/keys").size(), 1u);
    net->answer("/api/vault/org/leave", {.status = 401});
    EXPECT_EQ(run(vault->leave("o-1")), "Your sign-in has expired. Sign out, then sign in again.");
    EXPECT_EQ(sentTo("/api/vault/keys").size(), 1u);
    account->signOut();
    EXPECT_EQ(run(vault->leave("o-1")), "Sign in first.");
}

TEST_F(WebVaultRequestsTest, ASetUpAddressIsOpenedOnlyWhenItIsTheServicesOwn) {
    struct Case {
        const char* name;
        int status;
        std::string reply;
        bool opens;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {"accepted", 200, R"({"url":"https://vault.test/vault/setup#s3cret"})", true, std::nullopt},
        {"browser fails", 200, R"({"url":"https://vault.test/vault/setup#s3cret"})", false,
         "Couldn't open your browser. Try again."},
        {"no fragment", 200, R"({"url":"https://vault.test/vault/setup"})", false, "Something went wrong. Try again."},
        {"another host", 200, R"({"url":"https://evil.test/vault/setup#s"})", false,
         "Something went wrong. Try again."},
        {"no url", 200, R"({"link":"x"})", false, "Something went wrong. Try again."},
        {"unavailable", 503, "", false, "The web vault isn't available right now. Try again in a little while."},
    };
    for (const Case& c : cases) {
        defaults->setBool("vault.setupStarted", false);
        start();
        net->clearAnswers();
        net->answer("/api/vault/setup-link", {.status = c.status, .body = platform::dataFrom(c.reply)});
        opened.clear();
        browserOpens = std::string(c.name) != "browser fails";
        EXPECT_EQ(run(vault->requestSetupLink()), c.problem) << c.name;
        const bool accepted = c.opens || std::string(c.name) == "browser fails";
        EXPECT_EQ(vault->setupStarted.get(), accepted) << c.name;
        EXPECT_EQ(defaults->boolForKey("vault.setupStarted"), accepted) << c.name;
        EXPECT_EQ(opened.size(), accepted ? 1u : 0u) << c.name;
    }
    auto sent = sentTo("/api/vault/setup-link").back();
    EXPECT_EQ(sent.request.httpMethod, "POST");
    EXPECT_FALSE(sent.request.value("Content-Type"));
    EXPECT_TRUE(sent.body.empty());

    start();
    vault->openURL = [](const platform::URL&) { return true; };
    net->clearAnswers();
    net->answer("/api/vault/setup-link",
                {.status = 200, .body = platform::dataFrom(R"({"url":"https://vault.test/vault/setup#a"})")}, 1);
    opened.clear();
    EXPECT_EQ(run(vault->requestSetupLink()), std::nullopt);
    EXPECT_TRUE(opened.empty());  // the hook opened it
}

// The keys are asked for at start, the rest when the owner acts: no answer, whatever its size, holds the
// main thread (and an unlock waiting behind it) while it is parsed.
TEST_F(WebVaultRequestsTest, EveryAnswerIsReadOffTheMainThread) {
    struct Case {
        const char* name;
        const char* path;
        int status;
        const char* reply;
        std::function<void()> ask;
    };
    const char* preview = R"({"orgId":"o-1","name":"Acme"})";
    const char* full = R"({"error":"org_full"})";
    const std::string keys = keysAnswer(true).dump();
    const Case cases[] = {
        {"a preview", "/api/vault/org/lookup", 200, preview, [this] { (void)run(vault->lookup("ABCDEFGHJK12")); }},
        {"a refused lookup", "/api/vault/org/lookup", 404, R"({"error":"invalid_code"})",
         [this] { (void)run(vault->lookup("ABCDEFGHJK12")); }},
        {"a join and the keys after it", "/api/vault/org/join", 200, preview,
         [this] { (void)run(vault->join("Acme", "ABCDEFGHJK12", "Mac")); }},
        {"a refused join", "/api/vault/org/join", 409, full,
         [this] { (void)run(vault->join("Acme", "ABCDEFGHJK12", "Mac")); }},
        {"a refused leave", "/api/vault/org/leave", 409, full, [this] { (void)run(vault->leave("o-1")); }},
        {"a set-up address", "/api/vault/setup-link", 200, R"({"url":"https://vault.test/vault/setup#s"})",
         [this] { (void)run(vault->requestSetupLink()); }},
        {"a refused set-up", "/api/vault/setup-link", 503, R"({"error":"unavailable"})",
         [this] { (void)run(vault->requestSetupLink()); }},
        {"the keys", "/api/vault/keys", 200, keys.c_str(), [this] { (void)run(vault->refreshKeys(true)); }},
        {"refused keys", "/api/vault/keys", 401, R"({"error":"unauthorized"})",
         [this] { (void)run(vault->refreshKeys(true)); }},
    };
    for (const Case& c : cases) {
        start();
        net->clearAnswers();
        net->answer(c.path, {.status = c.status, .body = platform::dataFrom(c.reply)});
        answerKeys(keysAnswer(true));  // the first rule that matches answers
        platform::ScopedJsonParseCount parses;
        c.ask();
        EXPECT_EQ(parses.onThisThread(), 0u) << c.name;
        EXPECT_GT(parses.onOtherThreads(), 0u) << c.name;
    }
}

}  // namespace vestagon
