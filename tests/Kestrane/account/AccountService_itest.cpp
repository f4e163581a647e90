// The account's clients against the loopback web service, over the live URL session: the e-mailed link and
// Google sign-in end to end, the terms, the features with and without a bearer, push registration, notices
// and withdrawal, and a deletion the service first refuses. The service refuses bodies whose keys differ from
// the route's own.
#include <gtest/gtest.h>

#include <algorithm>

#include "Kestrane/account/Account.h"
#include "Kestrane/account/FeatureFlags.h"
#include "Kestrane/account/PushSync.h"
#include "Kestrane/account/QueryItems.h"
#include "platform/foundation/Json.h"
#include "platform/system/WebAuthentication.h"
#include "tests/support/FakeKeychain.h"
#include "tests/support/FakeRemoteNotifications.h"
#include "tests/support/FakeVaultAccount.h"
#include "tests/support/FakeWebService.h"
#include "tests/support/FakeWebServiceAccountRoutes.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/TempDir.h"

namespace {

using namespace vestagon;
using testsupport::FakeWebService;

std::vector<std::string> keysOf(const std::string& body) {
    std::vector<std::string> keys;
    if (auto json = platform::parseJson(body))
        for (auto it = json->begin(); it != json->end(); ++it) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    return keys;
}

class AccountServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::ensureLiveRuntime(); }

    void SetUp() override {
        service.addStandardRoutes();
        ASSERT_TRUE(service.start());
        base = *platform::URL::parse(service.baseURL());
    }
    void TearDown() override { service.stop(); }

    template <class T>
    auto await(platform::Task<T> task, double seconds = 10) -> decltype(task.peek()) {
        EXPECT_TRUE(testsupport::waitUntil([&] { return task.isFinished(); }, seconds));
        if (!task.isFinished()) return std::nullopt;
        return task.peek();
    }

    std::shared_ptr<LiveTerms> terms() {
        return LiveTerms::make({base, defaults, sendToService, *platform::URL::parse("https://vestagon.app/terms"),
                                *platform::URL::parse("https://vestagon.app/privacy")});
    }
    std::shared_ptr<Account> account(GoogleSignIn::Endpoints endpoints = GoogleSignIn::googleEndpoints()) {
        defaults->setString("agreement.version", "2026-10-07.2");
        return Account::make({.calls = KeychainCalls::live(),
                              .defaults = defaults,
                              .service = ServiceContext{terms(), base},
                              .googleClientID = std::string("123-abc.apps.example.com"),
                              .google = std::make_shared<GoogleSignIn>(endpoints)});
    }

    FakeWebService service;
    platform::URL base = *platform::URL::parse("http://127.0.0.1/");
    testsupport::TempDir dir;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "d.json");
    testsupport::FakeKeychain keychain;
    platform::ScopedKeychain useKeychain{keychain};
    ScopedKeychainProcess process;
};

TEST_F(AccountServiceTest, AnEmailedLinkSignsInEndToEnd) {
    auto a = account();
    auto said = await(platform::spawn([a]() -> platform::Async<std::optional<std::string>> {
        co_return co_await a->startEmailSignIn(" Owner@Example.com ");
    }));
    ASSERT_TRUE(said);
    EXPECT_EQ(*said, std::nullopt);
    auto requests = service.requests("/api/verify-start");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(keysOf(requests[0].body),
              (std::vector<std::string>{"acceptedAt", "email", "state", "termsVersion", "timeZone"}));
    EXPECT_EQ(a->pendingEmail.get(), "owner@example.com");

    ASSERT_TRUE(a->handleSignInLink(testsupport::signInLinkFor(requests[0])));
    ASSERT_TRUE(testsupport::waitUntil([&] { return a->isSignedIn(); }));
    EXPECT_TRUE(service.hasSession(*a->token()));
    EXPECT_EQ(a->email(), "owner@example.com");
    EXPECT_EQ(a->providerLabel(), "email");
    EXPECT_FALSE(a->pendingEmail.get());
    EXPECT_EQ(service.requests("/api/terms").size(), 1u) << "the forced refresh before the request";
}

TEST_F(AccountServiceTest, ALinkOpenedBeforeTheServiceAnsweredItsRequestSignsInOnceTheAnswerComes) {
    auto a = account();
    service.hold("POST", "/api/verify-start");
    auto task = platform::spawn([a]() -> platform::Async<std::optional<std::string>> {
        co_return co_await a->startEmailSignIn("owner@example.com");
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return !service.requests("/api/verify-start").empty(); }));

    // The mail was quicker than the answer.
    EXPECT_TRUE(a->handleSignInLink(testsupport::signInLinkFor(service.requests("/api/verify-start")[0])));
    EXPECT_FALSE(a->isSignedIn());
    EXPECT_FALSE(task.isFinished());

    service.release("POST", "/api/verify-start");
    auto said = await(task);
    ASSERT_TRUE(said);
    EXPECT_EQ(*said, std::nullopt);
    ASSERT_TRUE(testsupport::waitUntil([&] { return a->isSignedIn(); }));
    EXPECT_TRUE(service.hasSession(*a->token()));
    EXPECT_EQ(a->email(), "owner@example.com");
    EXPECT_FALSE(a->pendingEmail.get());
}

TEST_F(AccountServiceTest, GoogleSignInRunsThroughTheBrowserTheCallbackAndTheTokenEndpoint) {
    std::vector<std::string> opened;
    platform::ScopedBrowserOpener opener([&](const platform::URL& url, const platform::BrowserStarted& started) {
        opened.push_back(url.absoluteString());
        if (started) started(true);
    });
    auto a = account(
        {*platform::URL::parse("https://accounts.example.com/o/oauth2/v2/auth"), base.appendingPathComponent("token")});
    auto task = platform::spawn(
        [a]() -> platform::Async<std::optional<std::string>> { co_return co_await a->signInWithGoogle(); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return !opened.empty(); }));

    auto items = queryItemsOf(opened[0]);
    auto challenge = firstQueryItem(items, "code_challenge");
    auto state = firstQueryItem(items, "state");
    ASSERT_TRUE(challenge && *challenge && state && *state);
    EXPECT_EQ(firstQueryItem(items, "redirect_uri"),
              std::optional<std::string>("com.example.apps.123-abc:/oauth2redirect"));
    // Another program's link is not taken; the browser's callback is.
    EXPECT_FALSE(platform::handleWebAuthenticationCallback("other.scheme:/oauth2redirect?code=x"));
    EXPECT_TRUE(platform::handleWebAuthenticationCallback("com.example.apps.123-abc:/oauth2redirect?state=" + **state +
                                                          "&code=" + testsupport::googleCodeFor(**challenge)));
    auto said = await(task);
    ASSERT_TRUE(said);
    EXPECT_EQ(*said, std::nullopt);
    EXPECT_EQ(a->providerLabel(), "Google");
    EXPECT_TRUE(service.hasSession(*a->token()));
    ASSERT_EQ(service.requests("/token").size(), 1u);
    auto signIns = service.requests("/api/auth/google");
    ASSERT_EQ(signIns.size(), 1u);
    EXPECT_EQ(keysOf(signIns[0].body), (std::vector<std::string>{"acceptedAt", "idToken", "termsVersion", "timeZone"}));
}

TEST_F(AccountServiceTest, TermsAndFeaturesWithAndWithoutABearer) {
    auto t = terms();
    await(platform::spawn([t]() -> platform::Async<void> { co_await t->refresh(true); }));
    EXPECT_EQ(t->version.get(), "2026-10-07.2");
    EXPECT_EQ(t->minimumBuild.get(), 1);

    service.addSession("known", "owner@example.com");
    std::optional<std::string> bearer;
    auto flags = FeatureFlags::make({.serviceURL = base, .defaults = defaults, .bearer = [&] { return bearer; }});
    flags->refresh(true);
    await(flags->fetchInFlight());
    EXPECT_EQ(flags->current.get(), FeatureSet::none());
    bearer = "known";
    flags->refresh(true);
    await(flags->fetchInFlight());
    EXPECT_TRUE(flags->allows(DripFeature::watched) && flags->allows(DripFeature::otherDevices));
    auto fetches = service.requests("/api/features");
    ASSERT_EQ(fetches.size(), 2u);
    EXPECT_FALSE(fetches[0].header("Authorization"));
    EXPECT_EQ(fetches[1].header("Authorization"), "Bearer known");
}

TEST_F(AccountServiceTest, PushRegistrationNoticesAndWithdrawal) {
    service.addSession("push-bearer", "owner@example.com");
    auto vault = std::make_shared<testsupport::FakeVaultAccount>();
    vault->signIn("push-bearer", "owner@example.com");
    auto tokens = std::make_shared<testsupport::FakeRemoteNotifications>();
    std::vector<int> statuses;
    auto push = PushSync::make({.account = vault,
                                .serviceURL = base,
                                .defaults = defaults,
                                .otherDevicesOn = [] { return true; },
                                .backstopOn = [] { return true; },
                                .transport = [&statuses](platform::URLRequest request) -> platform::Async<int> {
                                    auto answer = co_await sendToService(std::move(request));
                                    statuses.push_back(answer ? answer->first : 0);
                                    co_return statuses.back();
                                },
                                .tokens = tokens});
    push->start();
    tokens->deliver({0xab, 0xcd});
    ASSERT_TRUE(testsupport::waitUntil([&] { return statuses.size() == 1; }));
    EXPECT_EQ(defaults->stringForKey("push.registeredToken"), "abcd");
    await(push->send({"watched-file", platform::Date::now(), "Berlin", "Taxes.pdf", std::nullopt}));
    await(push->unregister("push-bearer"));
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200}));
    auto notify = service.requests("/api/push/notify");
    ASSERT_EQ(notify.size(), 1u);
    EXPECT_EQ(keysOf(notify[0].body),
              (std::vector<std::string>{"at", "deviceId", "kind", "place", "targetName", "timeZone"}));
    EXPECT_EQ(notify[0].header("Authorization"), "Bearer push-bearer");
    EXPECT_EQ(service.requests("/api/push/register").size(), 1u);
    EXPECT_EQ(service.requests("/api/push/unregister").size(), 1u);
}

TEST_F(AccountServiceTest, ADeletionTheServiceFirstRefusesIsAskedAgainAndEnds) {
    auto a = account();
    Account::Session s{"doomed", "owner@example.com", "apple", "2026-10-07.2", platform::Date::now()};
    auto saved = a->saveSession(s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return saved.isResolved(); }));
    ASSERT_TRUE(*saved.peek());
    service.addSession("doomed", "owner@example.com");
    service.script("POST", "/api/account/delete", {.status = 503});
    await(platform::spawn([a]() -> platform::Async<void> { co_await a->deleteAccount(); }), 15);
    auto tries = service.requests("/api/account/delete");
    ASSERT_EQ(tries.size(), 2u);
    EXPECT_EQ(keysOf(tries[1].body), std::vector<std::string>{"token"});
    EXPECT_FALSE(service.hasSession("doomed"));
    EXPECT_FALSE(a->isSignedIn());
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return !keychain.bytes(testsupport::FakeKeychain::dataProtection, "vestagon.account", "session"); }));
}

}  // namespace
