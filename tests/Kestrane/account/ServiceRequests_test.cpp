// The sign-in requests' shared parts: the sentences, the answer record, the random and digest helpers, the
// base URL rule, and the POST that checks the agreement before sending.
#include "Kestrane/account/ServiceRequests.h"

#include <gtest/gtest.h>

#include "platform/foundation/Json.h"
#include "platform/security/Crypto.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace {

using namespace vestagon;

TEST(ReplyMessageTest, EachCodeHasItsSentenceAndTheRestDependOnTheStatus) {
    struct Case {
        std::optional<std::string> error;
        int status;
        bool guardOn;
        const char* sentence;
    };
    const Case cases[] = {
        {"no_email", 400, false, "Vestagon needs your email address to send alerts. Try again and share your email."},
        {"terms_changed", 409, true,
         "Vestagon's terms have changed. Turn Vestagon off and agree to the new terms, then try again."},
        {"terms_changed", 409, false, "Vestagon's terms have changed. Agree to the new terms, then try again."},
        {"too_many", 429, false, "Too many tries. Wait a little, then try again."},
        {"TOO_MANY", 429, false, "Couldn't sign you in. Try again."},
        {"google_not_configured", 400, false, "Google sign-in isn't available yet. Use Apple or email."},
        {"bad_email", 400, false, "That doesn't look like an email address."},
        {"send_failed", 502, false, "Couldn't send the email. Try again shortly."},
        {"other", 500, false, "Couldn't sign you in. Try again."},
        {std::nullopt, 200, false, "Couldn't sign you in. Try again."},
        {std::nullopt, 0, false, "Couldn't reach Vestagon. Check your connection."},
        {"too_many", 0, false, "Too many tries. Wait a little, then try again."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replyMessage(c.error, c.status, c.guardOn), c.sentence)
            << c.error.value_or("none") << " " << c.status;
}

TEST(AccountReplyTest, StringsMissingOrNullReadAndAnyOtherTypeMakesTheWholeAnswerUnreadable) {
    EXPECT_EQ(decodeAccountReply(R"({"token":"t","email":"e","provider":null,"extra":5})"),
              (AccountReply{"t", "e", std::nullopt, std::nullopt}));
    EXPECT_FALSE(decodeAccountReply(R"({"error":5})"));
    EXPECT_FALSE(decodeAccountReply(R"(["token"])"));
    EXPECT_FALSE(decodeAccountReply("not json"));
}

TEST(RandomTokenTest, TokensAre43Base64UrlCharactersAndAFailedDrawGivesNone) {
    for (int i = 0; i < 50; ++i) {
        auto token = randomToken();
        ASSERT_TRUE(token);
        EXPECT_EQ(token->size(), 43u);
        EXPECT_EQ(token->find_first_of("+/="), std::string::npos);
    }
    platform::crypto::ScopedRandomFailure failing;
    EXPECT_FALSE(randomToken());
}

TEST(DigestTest, Sha256AsHexAndBytes) {
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Digest("abc").size(), 32u);
    EXPECT_EQ(base64URL(platform::Data{0xfb, 0xff}), "-_8");
}

TEST(ServiceEndpointTest, OnlyHttpsOrLoopbackHttpCountsAsTheBaseURL) {
    struct Case {
        std::optional<std::string> configured;
        const char* base;
    };
    const Case cases[] = {
        {std::nullopt, "https://vestagon.app/"},
        {"", "https://vestagon.app/"},
        {"not a url", "https://vestagon.app/"},
        {"https://api.example.com/v1/", "https://api.example.com/v1/"},
        {"http://api.example.com/", "https://vestagon.app/"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
        {"http://[::1]:9/", "http://[::1]:9/"},
        {"http://localhost:9/", "http://localhost:9/"},
        {"http://127.example.com/", "https://vestagon.app/"},
        {"ftp://127.0.0.1/", "https://vestagon.app/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(baseURLFrom(c.configured).absoluteString(), c.base) << c.configured.value_or("none");
    EXPECT_EQ(serviceRoute(*platform::URL::parse("https://a.test/base"), "api/auth/apple").absoluteString(),
              "https://a.test/base/api/auth/apple");
}

class PostToServiceTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "defaults.json");
    std::vector<platform::URLRequest> sent;
    std::vector<std::pair<int, std::string>> answers;  // in order; the terms route answers 404 unless scripted

    ServiceContext context() {
        auto transport = [this](platform::URLRequest request) -> platform::Async<ServiceAnswer> {
            sent.push_back(request);
            if (request.url.path() == "/api/terms" || answers.empty()) co_return std::make_pair(404, platform::Data{});
            auto a = answers.front();
            answers.erase(answers.begin());
            co_return std::make_pair(a.first, platform::dataFrom(a.second));
        };
        auto terms = LiveTerms::make({*platform::URL::parse("https://s.test/"), defaults, transport,
                                      *platform::URL::parse("https://vestagon.app/terms"),
                                      *platform::URL::parse("https://vestagon.app/privacy")});
        return ServiceContext{terms, *platform::URL::parse("https://s.test/"), transport,
                              [] { return std::string("Europe/Berlin"); }};
    }
    std::size_t sentTo(std::string_view path) const {
        std::size_t n = 0;
        for (const auto& r : sent) n += r.url.path() == path;
        return n;
    }
};

TEST_F(PostToServiceTest, WithoutAgreementToTheCurrentTermsNothingIsSent) {
    for (const char* agreed : {"", "2026-10-07.02"}) {
        if (*agreed) defaults->setString("agreement.version", agreed);
        auto outcome = runTask([&]() -> platform::Async<ServiceOutcome> {
            co_return co_await postToService(context(), "api/auth/google", StringBody{});
        });
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->status, 409) << agreed;
        EXPECT_EQ(outcome->reply->error, "terms_changed");
        EXPECT_EQ(sentTo("/api/auth/google"), 0u);
        EXPECT_EQ(sentTo("/api/terms"), 1u) << "the forced refresh";
        sent.clear();
    }
}

TEST_F(PostToServiceTest, TheBodyCarriesTheAgreementAndATermsChangedAnswerRefreshesAgain) {
    defaults->setString("agreement.version", "2026-10-07.2");
    defaults->setDouble("agreement.at", 1'800'000'000);
    answers = {{409, R"({"error":"terms_changed"})"}};
    auto outcome = runTask([&]() -> platform::Async<ServiceOutcome> {
        StringBody body;
        body["idToken"] = "id";
        body["timeZone"] = "overwritten";
        co_return co_await postToService(context(), "api/auth/google", std::move(body));
    });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, 409);
    ASSERT_EQ(sentTo("/api/auth/google"), 1u);
    EXPECT_EQ(sentTo("/api/terms"), 2u);
    const auto& request = sent[1];
    EXPECT_EQ(request.httpMethod, "POST");
    EXPECT_EQ(request.value("Content-Type"), "application/json");
    EXPECT_FALSE(request.value("Authorization"));
    auto json = platform::parseJson(platform::stringFrom(*request.httpBody));
    EXPECT_EQ(
        platform::dumpSortedKeys(*json),
        R"({"acceptedAt":"2027-01-15T08:00:00Z","idToken":"id","termsVersion":"2026-10-07.2","timeZone":"Europe/Berlin"})");
}

TEST_F(PostToServiceTest, TheAnswerIsReadOffTheMainThread) {
    defaults->setString("agreement.version", "2026-10-07.2");
    answers = {{200, R"({"token":"t","email":"e@example.com","provider":"email"})"}};
    platform::ScopedJsonParseCount parses;
    auto outcome = runTask([&]() -> platform::Async<ServiceOutcome> {
        co_return co_await postToService(context(), "api/auth/email", StringBody{});
    });
    EXPECT_EQ(parses.onThisThread(), 0u);
    EXPECT_EQ(parses.onOtherThreads(), 1u);
    ASSERT_TRUE(outcome && outcome->reply);
    EXPECT_EQ(outcome->reply->token, "t");
}

TEST_F(PostToServiceTest, NoAnswerIsStatusZeroWithoutARecord) {
    defaults->setString("agreement.version", "2026-10-07.2");
    auto ctx = context();
    ctx.transport = [](platform::URLRequest) -> platform::Async<ServiceAnswer> { co_return std::nullopt; };
    auto outcome = runTask(
        [&]() -> platform::Async<ServiceOutcome> { co_return co_await postToService(ctx, "api/auth/apple", {}); });
    EXPECT_EQ(outcome->status, 0);
    EXPECT_FALSE(outcome->reply);
}

}  // namespace
