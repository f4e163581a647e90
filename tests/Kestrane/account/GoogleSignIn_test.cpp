// Google sign-in: the redirect, the PKCE values, the authorization URL, the callback and the token answer.
#include "Kestrane/account/GoogleSignIn.h"

#include <gtest/gtest.h>

#include "Kestrane/account/QueryItems.h"
#include "Kestrane/account/ServiceRequests.h"
#include "platform/foundation/Json.h"
#include "platform/net/URLError.h"
#include "platform/security/Crypto.h"
#include "tests/support/FakeWebAuthentication.h"
#include "tests/support/VirtualTime.h"

namespace {

using namespace vestagon;

TEST(GoogleRedirectTest, TheClientIdsLabelsReversedWithEmptyOnesDropped) {
    struct Case {
        const char* clientID;
        const char* redirect;
    };
    const Case cases[] = {
        {"a.b.c", "c.b.a:/oauth2redirect"},
        {"single", "single:/oauth2redirect"},
        {"a..b.", "b.a:/oauth2redirect"},
        {".x.y", "y.x:/oauth2redirect"},
        {"123-abc.apps.googleusercontent.com", "com.googleusercontent.apps.123-abc:/oauth2redirect"},
    };
    for (const auto& c : cases) EXPECT_EQ(googleRedirectURI(c.clientID), c.redirect) << c.clientID;
}

TEST(PKCEValuesTest, LengthsAlphabetAndChallengeAndAFailedDrawGivesNone) {
    auto urlSafe = [](const std::string& s) {
        return s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
               std::string::npos;
    };
    for (int i = 0; i < 20; ++i) {
        auto v = makePKCEValues();
        ASSERT_TRUE(v);
        EXPECT_EQ(v->verifier.size(), 64u);
        EXPECT_EQ(v->state.size(), 32u);
        EXPECT_EQ(v->challenge.size(), 43u);
        EXPECT_TRUE(urlSafe(v->verifier) && urlSafe(v->state) && urlSafe(v->challenge));
        EXPECT_EQ(v->challenge, base64URL(sha256Digest(v->verifier)));
    }
    for (std::size_t succeeding : {0u, 1u}) {
        platform::crypto::ScopedRandomFailure failing(succeeding);
        EXPECT_FALSE(makePKCEValues()) << succeeding;
    }
}

TEST(GoogleAuthorizationURLTest, EightItemsInTheirOrderWithOnlyTheSpaceEscaped) {
    PKCEValues v{"verifier", "CHALLENGE-_x", "STATE_-y"};
    auto url = googleAuthorizationURL(*platform::URL::parse("https://accounts.test/o/oauth2/v2/auth"), "a.b.c", v);
    EXPECT_EQ(
        url.absoluteString(),
        "https://accounts.test/o/oauth2/v2/auth?client_id=a.b.c&redirect_uri=c.b.a:/oauth2redirect&response_type=code"
        "&scope=openid%20email&code_challenge=CHALLENGE-_x&code_challenge_method=S256&state=STATE_-y"
        "&prompt=select_account");
}

TEST(GoogleTokenBodyTest, EveryByteOutsideAsciiUnreservedIsEscaped) {
    EXPECT_EQ(formEscape("aZ9-._~ :/+=&é"), "aZ9-._~%20%3A%2F%2B%3D%26%C3%A9");
    PKCEValues v{"ver-_1", "c", "s"};
    auto body = googleTokenBody("4/co de", "a.b", v);
    auto items = queryItemsOf("?" + body);
    EXPECT_EQ(items.size(), 5u);
    EXPECT_NE(body.find("redirect_uri=b.a%3A%2Foauth2redirect"), std::string::npos);
    EXPECT_NE(body.find("code_verifier=ver-_1"), std::string::npos);
    EXPECT_NE(body.find("code=4%2Fco%20de"), std::string::npos);
    EXPECT_NE(body.find("grant_type=authorization_code"), std::string::npos);
}

TEST(GoogleCallbackTest, TheFirstStateMustMatchAndACodeMustHaveAValue) {
    struct Case {
        const char* url;
        std::optional<std::string> code;
    };
    const Case cases[] = {
        {"c.b.a:/oauth2redirect?state=S&code=C", "C"},
        {"c.b.a:/oauth2redirect?code=C%2F1&state=S&scope=x", "C/1"},
        {"c.b.a:/oauth2redirect?state=S&code=", ""},
        {"c.b.a:/oauth2redirect?state=X&state=S&code=C", std::nullopt},
        {"c.b.a:/oauth2redirect?state=S", std::nullopt},
        {"c.b.a:/oauth2redirect?state=S&error=access_denied", std::nullopt},
        {"c.b.a:/oauth2redirect?state&code=C", std::nullopt},
        {"c.b.a:/oauth2redirect?state=S&code", std::nullopt},
        {"c.b.a:/oauth2redirect", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(googleCallbackCode(c.url, "S"), c.code) << c.url;
}

class GoogleSignInTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::FakeWebAuthentication web;
    std::vector<platform::URLRequest> sent;
    platform::URLResult answer;
    std::shared_ptr<GoogleSignIn> google = std::make_shared<GoogleSignIn>(
        GoogleSignIn::Endpoints{*platform::URL::parse("https://accounts.test/o/oauth2/v2/auth"),
                                *platform::URL::parse("https://tokens.test/token")},
        [this](platform::URLRequest request) -> platform::Async<platform::URLResult> {
            sent.push_back(request);
            co_return answer;
        });

    platform::Task<GoogleOutcome> start() {
        auto g = google;
        auto task = platform::spawn(
            [g]() -> platform::Async<GoogleOutcome> { co_return co_await g->idToken("a.b.c"); });
        rt.runUntilIdle();
        return task;
    }
    std::string stateOfLast() {
        auto s = firstQueryItem(queryItemsOf(web.last().url), "state");
        return s && *s ? **s : std::string();
    }
    static platform::URLResult http(int status, std::string body) {
        platform::URLResult r;
        r.response = platform::HTTPURLResponse{*platform::URL::parse("https://tokens.test/token"), status, {}};
        r.data = platform::dataFrom(body);
        return r;
    }
};

TEST_F(GoogleSignInTest, TheTokenAnswerDecidesTheOutcome) {
    struct Case {
        const char* name;
        platform::URLResult result;
        GoogleOutcome outcome;
    };
    platform::URLResult offline;
    offline.error = platform::URLError{platform::URLError::notConnectedToInternet, "offline"};
    const Case cases[] = {
        {"an id token", http(200, R"({"id_token":"ID","access_token":"A"})"), GoogleOutcome::token("ID")},
        {"status 400", http(400, R"({"id_token":"ID"})"), GoogleOutcome::failed(platform::URLError::badServerResponse)},
        {"no id_token", http(200, R"({"access_token":"A"})"),
         GoogleOutcome::failed(platform::URLError::badServerResponse)},
        {"a number", http(200, R"({"id_token":5})"), GoogleOutcome::failed(platform::URLError::badServerResponse)},
        {"not JSON", http(200, "<html>"), GoogleOutcome::failed(platform::URLError::cannotParseResponse)},
        {"no connection", offline, GoogleOutcome::failed(platform::URLError::notConnectedToInternet)},
    };
    for (const auto& c : cases) {
        answer = c.result;
        auto task = start();
        ASSERT_EQ(web.last().scheme, "c.b.a") << c.name;
        web.callBack("c.b.a:/oauth2redirect?state=" + stateOfLast() + "&code=the-code");
        rt.runUntilIdle();
        ASSERT_TRUE(task.isFinished()) << c.name;
        EXPECT_EQ(*task.peek(), c.outcome) << c.name;
    }
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0].url.absoluteString(), "https://tokens.test/token");
    EXPECT_EQ(sent[0].httpMethod, "POST");
    EXPECT_EQ(sent[0].value("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(GoogleSignInTest, TheTokenAnswerIsReadOffTheMainThread) {
    answer = http(200, R"({"id_token":"ID"})");
    auto task = start();
    platform::ScopedJsonParseCount parses;
    web.callBack("c.b.a:/oauth2redirect?state=" + stateOfLast() + "&code=the-code");
    rt.runUntilIdle();
    EXPECT_EQ(parses.onThisThread(), 0u);
    EXPECT_EQ(parses.onOtherThreads(), 1u);
    ASSERT_TRUE(task.isFinished());
    EXPECT_EQ(*task.peek(), GoogleOutcome::token("ID"));
}

TEST_F(GoogleSignInTest, CancelledReplacedOrUnfinishedSignInsEndWithNoneAndSendNothing) {
    // The person closes the page.
    auto first = start();
    web.cancelLast();
    rt.runUntilIdle();
    EXPECT_EQ(*first.peek(), GoogleOutcome::none());

    // A second sign-in ends the first with none.
    auto older = start();
    auto newer = start();
    EXPECT_TRUE(older.isFinished());
    EXPECT_EQ(*older.peek(), GoogleOutcome::none());
    EXPECT_FALSE(newer.isFinished());

    // Not finished within 600 s: cancelled.
    rt.advance(599);
    EXPECT_FALSE(newer.isFinished());
    rt.advance(1);
    EXPECT_TRUE(newer.isFinished());
    EXPECT_EQ(*newer.peek(), GoogleOutcome::none());

    // A wrong state fails without a token request.
    auto wrong = start();
    web.callBack("c.b.a:/oauth2redirect?state=other&code=x");
    rt.runUntilIdle();
    EXPECT_EQ(*wrong.peek(), GoogleOutcome::failed(platform::URLError::userAuthenticationRequired));
    EXPECT_TRUE(sent.empty());

    // A page that cannot be opened fails.
    web.refuseNextStart = true;
    auto refused = start();
    EXPECT_EQ(*refused.peek(), GoogleOutcome::failed(2));
}

TEST_F(GoogleSignInTest, AFailedRandomDrawOpensNoPage) {
    platform::crypto::ScopedRandomFailure failing;
    auto task = start();
    ASSERT_TRUE(task.isFinished());
    EXPECT_EQ(task.peek()->kind, GoogleOutcome::Kind::failed);
    EXPECT_TRUE(web.sessions.empty());
}

}  // namespace
