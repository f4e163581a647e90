// Signing in: the e-mailed link, Apple's outcomes, Google, and the sentences of every failure.
#include "platform/security/Crypto.h"
#include "tests/Kestrane/account/AccountTest.h"

namespace {

using namespace accounttest;
using vestagon::Account;

TEST_F(AccountTest, AnEmailSignInSendsTheCleanedAddressAndKeepsTheWaitingRecord) {
    agree();
    auto account = makeAccount();
    EXPECT_EQ(said([&] { return account->startEmailSignIn("  Owner@Example.COM \n"); }), std::nullopt);
    auto requests = sentTo("/api/verify-start");
    ASSERT_EQ(requests.size(), 1u);
    auto body = platform::parseJson(requests[0].body);
    EXPECT_EQ((*body)["email"], "owner@example.com");
    EXPECT_EQ(keysOf(requests[0].body),
              (std::vector<std::string>{"acceptedAt", "email", "state", "termsVersion", "timeZone"}));
    EXPECT_EQ(account->pendingEmail.get(), "owner@example.com");
    auto pending = account->waitingSignIn();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->state, (*body)["state"].get<std::string>());

    // Refusals before sending.
    sent.clear();
    EXPECT_EQ(said([&] { return account->startEmailSignIn("owner@example"); }),
              "That doesn't look like an email address.");
    {
        platform::crypto::ScopedRandomFailure failing;
        EXPECT_EQ(said([&] { return account->startEmailSignIn("a@b.c"); }), "Couldn't sign you in. Try again.");
    }
    EXPECT_TRUE(sentTo("/api/verify-start").empty());

    // The service's refusal is worded; nothing is stored.
    answers["/api/verify-start"] = {{400, R"({"error":"bad_email"})"}};
    EXPECT_EQ(said([&] { return account->startEmailSignIn("x@y.z"); }), "That doesn't look like an email address.");
    EXPECT_EQ(account->pendingEmail.get(), "owner@example.com");
}

TEST_F(AccountTest, TheTypedAddressLosesEveryKindOfSpaceAtItsEndsAndIsLowerCasedWhole) {
    agree();
    auto account = makeAccount();
    struct Case {
        const char* name;
        std::string typed;
        std::string sent;
    };
    const Case cases[] = {
        {"ASCII spaces, a tab and a line break", " \tOwner@Example.COM \r\n", "owner@example.com"},
        {"a pasted no-break space", "owner@example.com\u00A0", "owner@example.com"},
        {"line separators", "\u2028owner@example.com\u2029", "owner@example.com"},
        {"a next line and an ideographic space", "\u3000owner@example.com\u0085", "owner@example.com"},
        {"accented capitals", "\u00C9LISE@Example.com", "\u00E9lise@example.com"},
        {"Greek and Cyrillic capitals", "\u0391\u039D\u039D\u0391@\u041F\u0420\u0418\u041C\u0415\u0420.com",
         "\u03B1\u03BD\u03BD\u03B1@\u043F\u0440\u0438\u043C\u0435\u0440.com"},
        {"a space inside stays", "own er@example.com", "own er@example.com"},
    };
    for (const auto& c : cases) {
        sent.clear();
        EXPECT_EQ(said([&] { return account->startEmailSignIn(c.typed); }), std::nullopt) << c.name;
        auto requests = sentTo("/api/verify-start");
        ASSERT_EQ(requests.size(), 1u) << c.name;
        EXPECT_EQ((*platform::parseJson(requests[0].body))["email"], c.sent) << c.name;
        EXPECT_EQ(account->pendingEmail.get(), c.sent) << c.name;
    }
    // Only spaces: nothing is left, and nothing is sent.
    sent.clear();
    EXPECT_EQ(said([&] { return account->startEmailSignIn("\u00A0\u2028 "); }),
              "That doesn't look like an email address.");
    EXPECT_TRUE(sentTo("/api/verify-start").empty());
}

TEST_F(AccountTest, ALinkThatComesBeforeTheServicesAnswerIsAppliedWhenTheAnswerComes) {
    agree();
    auto account = makeAccount();
    auto startSignIn = [&] {
        return platform::spawn([account]() -> platform::Async<std::optional<std::string>> {
            co_return co_await account->startEmailSignIn("owner@example.com");
        });
    };
    auto stateSent = [&] {
        auto requests = sentTo("/api/verify-start");
        if (requests.empty()) return std::string();
        return (*platform::parseJson(requests.back().body))["state"].get<std::string>();
    };

    // The mail is quicker than the service's answer.
    answers["/api/verify-start"] = {{200, "{}", 5}};
    auto started = startSignIn();
    rt.advance(1);
    const std::string state = stateSent();
    ASSERT_FALSE(state.empty());
    EXPECT_TRUE(account->handleSignInLink("vestagon://signed-in?t=EARLY&s=" + state));
    EXPECT_FALSE(account->handleSignInLink("vestagon://signed-in?t=X&s=another")) << "only the link of the request";
    EXPECT_FALSE(account->isSignedIn());
    rt.advance(5);
    ASSERT_TRUE(started.isFinished());
    EXPECT_EQ(*started.peek(), std::nullopt);
    EXPECT_EQ(account->token(), "EARLY");
    EXPECT_EQ(account->session.get()->email, "owner@example.com");
    EXPECT_FALSE(account->pendingEmail.get());
    EXPECT_FALSE(item("pending"));

    // The service refuses the request: the early link signs nothing in.
    account->signOut();
    answers["/api/verify-start"] = {{400, R"({"error":"bad_email"})", 5}};
    auto refused = startSignIn();
    rt.advance(1);
    EXPECT_TRUE(account->handleSignInLink("vestagon://signed-in?t=LATE&s=" + stateSent()));
    rt.advance(5);
    EXPECT_EQ(*refused.peek(), "That doesn't look like an email address.");
    EXPECT_FALSE(account->isSignedIn());
    // Once answered, a link of that request is no longer held.
    EXPECT_FALSE(account->handleSignInLink("vestagon://signed-in?t=LATE&s=" + stateSent()));
}

TEST_F(AccountTest, ASignInLinkMatchesOnlyTheWaitingSignIn) {
    agree();
    defaults->setDouble("agreement.at", 1'800'000'000);
    struct Case {
        const char* name;
        std::string link;
        bool matched;
        std::optional<std::string> token;
    };
    const Case cases[] = {
        {"matching", "vestagon://signed-in?t=TOK&s=STATE", true, "TOK"},
        {"the state in another case", "vestagon://signed-in?t=TOK&s=state", false, std::nullopt},
        {"no t", "vestagon://signed-in?s=STATE", false, std::nullopt},
        {"an empty t", "vestagon://signed-in?t=&s=STATE", true, ""},
        {"another host", "vestagon://open?t=TOK&s=STATE", false, std::nullopt},
        {"no query", "vestagon://signed-in", false, std::nullopt},
        {"escaped values", "vestagon://signed-in?t=T%2BK&s=STATE", true, "T+K"},
    };
    for (const auto& c : cases) {
        Fake local;
        platform::ScopedKeychain use(local);
        local.put(Fake::dataProtection, "vestagon.account", "pending",
                  platform::dataFrom(vestagon::pendingJson({"owner@example.com", "STATE", platform::Date::now()})));
        auto account = makeAccount();
        EXPECT_EQ(account->handleSignInLink(c.link), c.matched) << c.name;
        rt.runUntilIdle();
        EXPECT_EQ(account->token(), c.token) << c.name;
        if (c.matched) {
            EXPECT_EQ(account->session.get()->provider, "email");
            EXPECT_EQ(account->session.get()->email, "owner@example.com");
            EXPECT_EQ(account->session.get()->acceptedAt, platform::Date::fromSince1970(1'800'000'000));
            EXPECT_FALSE(account->pendingEmail.get()) << c.name;
            EXPECT_FALSE(local.bytes(Fake::dataProtection, "vestagon.account", "pending")) << c.name;
        }
    }
    // A link of a waiting sign-in 48 hours old is refused.
    putPending("owner@example.com", "STATE", platform::Date::now().adding(-172'800));
    EXPECT_FALSE(makeAccount()->handleSignInLink("vestagon://signed-in?t=TOK&s=STATE"));
}

TEST_F(AccountTest, ALinkForNoRequestOfOursIsRefusedWithoutAskingTheKeychain) {
    putPending("owner@example.com", "STATE", platform::Date::now());
    auto account = makeAccount();
    fake.clearRecords();
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(account->handleSignInLink("vestagon://signed-in?t=TOK&s=FORGED" + std::to_string(i)));
    EXPECT_TRUE(fake.records().empty()) << "a forged link costs no keychain read";
    EXPECT_FALSE(account->isSignedIn());
    // The waiting sign-in's own link still signs in.
    EXPECT_TRUE(account->handleSignInLink("vestagon://signed-in?t=TOK&s=STATE"));
    rt.runUntilIdle();
    EXPECT_EQ(account->token(), "TOK");
    // With none waiting any more, even its state is refused unread.
    fake.clearRecords();
    EXPECT_FALSE(account->handleSignInLink("vestagon://signed-in?t=TOK2&s=STATE"));
    EXPECT_TRUE(fake.records().empty());

    // While the item could not be read at start, each link is checked against the keychain.
    putPending("owner@example.com", "LATER", platform::Date::now());
    // The session and the deletion marker are read first, each twice when absent.
    for (int i = 0; i < 4; ++i) fake.script(Fake::Call::copy, Fake::dataProtection, platform::errSecItemNotFound);
    fake.script(Fake::Call::copy, Fake::dataProtection, platform::errSecInteractionNotAllowed);
    auto unsure = makeAccount();
    EXPECT_TRUE(unsure->handleSignInLink("vestagon://signed-in?t=TOK3&s=LATER"));
    rt.runUntilIdle();
    EXPECT_EQ(unsure->token(), "TOK3");
}

TEST_F(AccountTest, ALinkWhoseSessionTheKeychainRefusedKeepsItsWaitingRecord) {
    putPending("owner@example.com", "STATE", platform::Date::now());
    auto account = makeAccount();
    fake.script(Fake::Call::update, Fake::dataProtection, platform::errSecInteractionNotAllowed);
    int notKept = 0;
    EXPECT_TRUE(account->handleSignInLink("vestagon://signed-in?t=TOK&s=STATE", [&notKept] { ++notKept; }));
    rt.runUntilIdle();
    EXPECT_EQ(notKept, 1);
    EXPECT_FALSE(account->isSignedIn());
    EXPECT_TRUE(item("pending"));
    EXPECT_EQ(account->pendingEmail.get(), "owner@example.com");
    EXPECT_EQ(account->linkProblem.get(), "Vestagon couldn't save your sign-in. Try again.");
    // The same link works once the keychain keeps it, and the sentence goes.
    EXPECT_TRUE(account->handleSignInLink("vestagon://signed-in?t=TOK&s=STATE", [&notKept] { ++notKept; }));
    rt.runUntilIdle();
    EXPECT_EQ(notKept, 1);
    EXPECT_EQ(account->token(), "TOK");
    EXPECT_FALSE(account->linkProblem.get());
}

TEST_F(AccountTest, AppleOutcomesGiveTheirSentences) {
    agree();
    auto account = makeAccount();
    platform::AppleIDRequest request;
    ASSERT_TRUE(account->signInWithApple(request));
    EXPECT_EQ(request.scopes, std::vector<std::string>{"email"});
    EXPECT_EQ(request.nonce.size(), 64u);

    using platform::AppleIDCredential;
    using platform::AuthorizationError;
    struct Case {
        const char* name;
        platform::AppleIDOutcome outcome;
        std::vector<Answer> service;
        std::optional<std::string> sentence;
    };
    const std::string ok = R"({"token":"T","email":"e@x.y","provider":"Apple"})";
    const Case cases[] = {
        {"cancelled", AuthorizationError{1001}, {}, std::nullopt},
        {"another error", AuthorizationError{1000}, {}, "Sign in with Apple didn't finish. Try again."},
        {"not an Apple ID",
         AppleIDCredential{false, platform::dataFrom("id"), std::nullopt},
         {},
         "Sign in with Apple didn't return an account. Try again."},
        {"no identity token",
         AppleIDCredential{true, std::nullopt, std::nullopt},
         {},
         "Sign in with Apple didn't return an account. Try again."},
        {"an identity token that is not UTF-8",
         AppleIDCredential{true, platform::Data{0xff, 0xfe}, std::nullopt},
         {},
         "Sign in with Apple didn't return an account. Try again."},
        {"a token without an e-mail",
         AppleIDCredential{true, platform::dataFrom("id"), std::nullopt},
         {{200, R"({"token":"T"})"}},
         "Couldn't sign you in. Try again."},
        {"no answer",
         AppleIDCredential{true, platform::dataFrom("id"), std::nullopt},
         {{0, "", 0, true}},
         "Couldn't reach Vestagon. Check your connection."},
        {"signed in without an authorization code",
         AppleIDCredential{true, platform::dataFrom("id"), std::nullopt},
         {{200, ok}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        answers["/api/auth/apple"] = {c.service.begin(), c.service.end()};
        EXPECT_EQ(said([&] { return account->finishAppleSignIn(c.outcome); }), c.sentence) << c.name;
    }
    auto requests = sentTo("/api/auth/apple");
    ASSERT_EQ(requests.size(), 3u);
    auto body = *platform::parseJson(requests.back().body);
    EXPECT_EQ(body["authorizationCode"], "");
    EXPECT_EQ(body["identityToken"], "id");
    EXPECT_EQ(vestagon::sha256Hex(body["nonce"].get<std::string>()), request.nonce);
    EXPECT_EQ(keysOf(requests.back().body),
              (std::vector<std::string>{"acceptedAt", "authorizationCode", "identityToken", "nonce", "termsVersion",
                                        "timeZone"}));
    EXPECT_EQ(account->session.get()->provider, "Apple");
    EXPECT_EQ(account->providerLabel(), "email");

    // No nonce kept (its draw failed): no account, nothing sent.
    {
        platform::crypto::ScopedRandomFailure failing;
        EXPECT_FALSE(account->signInWithApple(request));
    }
    sent.clear();
    EXPECT_EQ(said([&] {
                  return account->finishAppleSignIn(AppleIDCredential{true, platform::dataFrom("id"), std::nullopt});
              }),
              "Sign in with Apple didn't return an account. Try again.");
    EXPECT_TRUE(sent.empty());
}

TEST_F(AccountTest, GoogleSignInSendsTheIdTokenAndWordsItsEnds) {
    agree();
    auto account = makeAccount();
    // Cancelled: none and nothing sent.
    auto cancelled = platform::spawn(
        [account]() -> platform::Async<std::optional<std::string>> { co_return co_await account->signInWithGoogle(); });
    rt.runUntilIdle();
    web.cancelLast();
    rt.runUntilIdle();
    EXPECT_EQ(*cancelled.peek(), std::nullopt);

    // The page comes back: the code is exchanged and the ID token goes to the service.
    answers["/api/auth/google"] = {{200, R"({"token":"G","email":"g@x.y","provider":"google"})"}};
    auto signedIn = platform::spawn(
        [account]() -> platform::Async<std::optional<std::string>> { co_return co_await account->signInWithGoogle(); });
    rt.runUntilIdle();
    auto state = vestagon::firstQueryItem(vestagon::queryItemsOf(web.last().url), "state");
    web.callBack("c.b.a:/oauth2redirect?state=" + **state + "&code=C");
    rt.runUntilIdle();
    EXPECT_EQ(*signedIn.peek(), std::nullopt);
    EXPECT_EQ(account->providerLabel(), "Google");
    auto requests = sentTo("/api/auth/google");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ((*platform::parseJson(requests[0].body))["idToken"], "google-id");

    // A callback that fails its checks.
    auto failed = platform::spawn(
        [account]() -> platform::Async<std::optional<std::string>> { co_return co_await account->signInWithGoogle(); });
    rt.runUntilIdle();
    web.callBack("c.b.a:/oauth2redirect?state=wrong&code=C");
    rt.runUntilIdle();
    EXPECT_EQ(*failed.peek(), "Google sign-in didn't finish. Try again.");

    // The owner gives up on the page (the browser was closed): none at once, not after the page's limit.
    auto givenUp = platform::spawn(
        [account]() -> platform::Async<std::optional<std::string>> { co_return co_await account->signInWithGoogle(); });
    rt.runUntilIdle();
    ASSERT_FALSE(givenUp.isFinished());
    account->cancelGoogleSignIn();
    rt.runUntilIdle();
    ASSERT_TRUE(givenUp.isFinished());
    EXPECT_EQ(*givenUp.peek(), std::nullopt);
    EXPECT_EQ(sentTo("/api/auth/google").size(), 1u);

    // No client id.
    googleClient.reset();
    auto noClient = makeAccount();
    EXPECT_EQ(said([&] { return noClient->signInWithGoogle(); }),
              "Google sign-in isn't available yet. Use Apple or email.");
}

TEST_F(AccountTest, ASignInTheKeychainDidNotKeepIsReportedAndNotPublished) {
    agree();
    auto account = makeAccount();
    answers["/api/auth/apple"] = {{200, R"({"token":"T","email":"e@x.y"})"}};
    platform::AppleIDRequest request;
    ASSERT_TRUE(account->signInWithApple(request));
    fake.script(Fake::Call::update, Fake::dataProtection, platform::errSecInteractionNotAllowed);
    EXPECT_EQ(said([&] {
                  return account->finishAppleSignIn(
                      platform::AppleIDCredential{true, platform::dataFrom("id"), std::nullopt});
              }),
              "Vestagon couldn't save your sign-in. Try again.");
    EXPECT_FALSE(account->isSignedIn());
}

}  // namespace
