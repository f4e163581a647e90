// The account's keychain calls never hold the main thread, and land in the order they were asked.
#include <atomic>

#include "tests/Kestrane/account/AccountTest.h"

namespace {

using namespace accounttest;
using vestagon::Account;

class AccountKeychainThreadTest : public AccountTest {
protected:
    std::atomic<int> calls = 0;
    std::atomic<int> callsOnMain = 0;

    void SetUp() override {
        agree();
        fake.setDuring([this](Fake::Call, Fake::Store) {
            ++calls;
            if (platform::runtime().isMainThread()) ++callsOnMain;
        });
    }
    std::string waitingState() {
        auto body = platform::parseJson(sentTo("/api/verify-start").back().body);
        return (*body)["state"].get<std::string>();
    }
};

TEST_F(AccountKeychainThreadTest, TheOwnersSignInsSignOutWaitingSignInAndDeletionCallTheKeychainOffTheMainThread) {
    putPending("owner@example.com", "OLD", platform::Date::now());
    // The session and the deletion marker are read first, each twice when absent.
    for (int i = 0; i < 4; ++i) fake.script(Fake::Call::copy, Fake::dataProtection, platform::errSecItemNotFound);
    fake.script(Fake::Call::copy, Fake::dataProtection, platform::errSecInteractionNotAllowed);
    auto account = makeAccount(true);
    ASSERT_FALSE(account->pendingEmail.get()) << "the waiting sign-in's item could not be read";

    // A link for it is read against the item, which answers now.
    EXPECT_TRUE(account->handleSignInLink("vestagon://signed-in?t=OLD-TOKEN&s=OLD"));
    rt.runUntilIdle();
    EXPECT_EQ(account->token(), "OLD-TOKEN");
    EXPECT_FALSE(item("pending"));
    account->signOut();
    rt.runUntilIdle();
    EXPECT_FALSE(account->isSignedIn());
    EXPECT_FALSE(item("session"));

    // Through the service.
    platform::AppleIDRequest request;
    ASSERT_TRUE(account->signInWithApple(request));
    answers["/api/auth/apple"] = {{200, R"({"token":"APPLE","email":"e@x.y","provider":"apple"})"}};
    EXPECT_EQ(said([&] {
                  return account->finishAppleSignIn(
                      platform::AppleIDCredential{true, platform::dataFrom("id"), std::nullopt});
              }),
              std::nullopt);
    EXPECT_EQ(account->token(), "APPLE");
    EXPECT_EQ(vestagon::sessionFromJson(platform::stringFrom(*item("session")))->token, "APPLE");
    account->signOut();

    // The e-mail sign-in waits, is forgotten, waits again and its link signs in.
    EXPECT_EQ(said([&] { return account->startEmailSignIn("owner@example.com"); }), std::nullopt);
    EXPECT_EQ(vestagon::pendingFromJson(platform::stringFrom(*item("pending")))->state, waitingState());
    account->forgetPendingEmail();
    rt.runUntilIdle();
    EXPECT_FALSE(item("pending"));
    EXPECT_EQ(said([&] { return account->startEmailSignIn("owner@example.com"); }), std::nullopt);
    EXPECT_TRUE(account->handleSignInLink("vestagon://signed-in?t=LINKED&s=" + waitingState()));
    rt.runUntilIdle();
    EXPECT_EQ(account->token(), "LINKED");
    EXPECT_FALSE(account->pendingEmail.get());
    EXPECT_FALSE(item("pending"));

    // The deletion's marker, then its clean-up.
    EXPECT_EQ(said([&]() -> platform::Async<std::optional<std::string>> {
                  co_await account->deleteAccount();
                  co_return std::nullopt;
              }),
              std::nullopt);
    EXPECT_FALSE(account->isSignedIn());
    EXPECT_FALSE(item("session"));
    EXPECT_FALSE(item("deleting"));
    const auto records = fake.records();
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const Fake::Record& r) {
        return r.call == Fake::Call::add && platform::stringValue(r.query, platform::kSecAttrAccount) == "deleting";
    })) << "the marker was written before its delete";

    EXPECT_GT(calls.load(), 12);
    EXPECT_EQ(callsOnMain.load(), 0);
}

TEST_F(AccountKeychainThreadTest, WritesDeletesAndReadingsOfTheSessionLandInTheOrderAsked) {
    struct Case {
        const char* name;
        std::function<void(Account&)> acts;
        std::optional<std::string> shown;  // the token signed in at the end, the item's too
        bool keychainRefusesFirstWrite = false;
    };
    const Case cases[] = {
        {"a sign-out right after a sign-in",
         [&](Account& a) {
             (void)a.saveSession(session("A"));
             a.signOut();
         },
         std::nullopt},
        {"two sign-ins",
         [&](Account& a) {
             (void)a.saveSession(session("A"));
             (void)a.saveSession(session("B"));
         },
         "B"},
        {"a reading asked before a sign-in",
         [&](Account& a) {
             a.retryUnreadable();
             (void)a.saveSession(session("B"));
         },
         "B"},
        {"a reading asked after a sign-in",
         [&](Account& a) {
             (void)a.saveSession(session("B"));
             a.retryUnreadable();
         },
         "B"},
        {"a sign-in the keychain did not keep, then a reading",
         [&](Account& a) {
             (void)a.saveSession(session("B"));
             a.retryUnreadable();
         },
         "OLD", true},
    };
    for (const auto& c : cases) {
        Fake local;
        platform::ScopedKeychain use(local);
        local.put(Fake::dataProtection, "vestagon.account", "session",
                  platform::dataFrom(vestagon::sessionJson(session("OLD"))));
        // The session cannot be read at the start: the retry reads it again.
        local.script(Fake::Call::copy, Fake::dataProtection, platform::errSecInteractionNotAllowed);
        if (c.keychainRefusesFirstWrite)
            local.script(Fake::Call::update, Fake::dataProtection, platform::errSecInteractionNotAllowed);
        auto account = makeAccount(true);
        ASSERT_TRUE(account->sessionUnreadable()) << c.name;
        c.acts(*account);
        rt.runUntilIdle();
        EXPECT_EQ(account->token(), c.shown) << c.name;
        auto stored = local.bytes(Fake::dataProtection, "vestagon.account", "session");
        EXPECT_EQ(
            stored ? std::optional(vestagon::sessionFromJson(platform::stringFrom(*stored))->token) : std::nullopt,
            c.shown)
            << c.name;
        EXPECT_TRUE(!c.shown || !account->sessionUnreadable()) << c.name;
    }
}

}  // namespace
