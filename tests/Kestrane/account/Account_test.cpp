// The account's session: the restore at launch, the unreadable keychain and its retry, saving and signing out.
#include "tests/Kestrane/account/AccountTest.h"

namespace {

using namespace accounttest;
using vestagon::Account;

TEST_F(AccountTest, TheRestoreTellsAPresentAnUndecodableAnUnreadableAndAnAbsentSessionApart) {
    struct Case {
        const char* name;
        std::function<void(Fake&)> keychain;
        bool signedIn;
        bool unreadable;
    };
    const Case cases[] = {
        {"present",
         [](Fake& f) {
             f.put(Fake::dataProtection, "vestagon.account", "session",
                   platform::dataFrom(vestagon::sessionJson(session())));
         },
         true, false},
        {"valid JSON without acceptedAt",
         [](Fake& f) {
             f.put(Fake::dataProtection, "vestagon.account", "session",
                   platform::dataFrom(R"({"token":"t","email":"e","provider":"apple","termsVersion":"v"})"));
         },
         false, false},
        {"a locked keychain",
         [](Fake& f) { f.script(Fake::Call::copy, Fake::dataProtection, platform::errSecInteractionNotAllowed); },
         false, true},
        {"absent", [](Fake&) {}, false, false},
    };
    for (const auto& c : cases) {
        Fake local;
        platform::ScopedKeychain use(local);
        c.keychain(local);
        auto account = makeAccount();
        EXPECT_EQ(account->isSignedIn(), c.signedIn) << c.name;
        EXPECT_EQ(account->sessionUnreadable(), c.unreadable) << c.name;
        EXPECT_FALSE(account->deletionPending.get()) << c.name;
        if (c.signedIn) {
            EXPECT_EQ(account->session.get(), session()) << c.name;
        }
    }
    // An undecodable item stays in the keychain.
    Fake local;
    platform::ScopedKeychain use(local);
    local.put(Fake::dataProtection, "vestagon.account", "session", platform::dataFrom("{}"));
    makeAccount();
    EXPECT_TRUE(local.bytes(Fake::dataProtection, "vestagon.account", "session"));
}

TEST_F(AccountTest, AForeignDeletionMarkerIsIgnoredAndLeftInPlace) {
    putSession(session());
    auto foreign = vestagon::sha256Digest("another token");
    fake.put(Fake::dataProtection, "vestagon.account", "deleting", foreign);
    auto account = makeAccount();
    rt.runUntilIdle();
    EXPECT_FALSE(account->deletionPending.get());
    EXPECT_TRUE(account->canUseService());
    EXPECT_EQ(item("deleting"), foreign);
    EXPECT_TRUE(sent.empty());
}

TEST_F(AccountTest, AnUnreadableSessionIsRestoredByTheRetryWhichTellsTheWatchOnce) {
    putSession(session());
    fake.script(Fake::Call::copy, Fake::dataProtection, platform::errSecInteractionNotAllowed);
    auto account = makeAccount();
    ASSERT_TRUE(account->sessionUnreadable());
    EXPECT_FALSE(account->token());

    account->retryUnreadable();
    EXPECT_FALSE(account->sessionUnreadable());
    EXPECT_EQ(account->token(), "tok-1");
    EXPECT_EQ(hookCalls, std::vector<std::string>{"sessionChanged"});

    // Nothing unreadable: the retry does not even read the keychain.
    fake.clearRecords();
    account->retryUnreadable();
    EXPECT_TRUE(fake.records().empty());
    EXPECT_EQ(hookCalls.size(), 1u);
}

TEST_F(AccountTest, ASessionTheKeychainDidNotKeepIsNotPublished) {
    auto account = makeAccount();
    fake.script(Fake::Call::update, Fake::dataProtection, platform::errSecInteractionNotAllowed);
    EXPECT_FALSE(saved(*account, session()));
    EXPECT_FALSE(account->isSignedIn());
    EXPECT_TRUE(saved(*account, session()));
    EXPECT_EQ(account->session.get(), session());
}

TEST_F(AccountTest, ProviderLabelsAndSignOut) {
    auto account = makeAccount();
    // Signing out with no session calls nothing on push and publishes none.
    account->signOut();
    EXPECT_TRUE(hookCalls.empty());

    const std::pair<const char*, const char*> labels[] = {
        {"apple", "Apple"}, {"google", "Google"}, {"Apple", "email"}, {"email", "email"}, {"", "email"}};
    for (const auto& [provider, label] : labels) {
        auto s = session();
        s.provider = provider;
        ASSERT_TRUE(saved(*account, s));
        EXPECT_EQ(account->providerLabel(), label) << provider;
    }
    account->signOut();
    rt.runUntilIdle();
    EXPECT_EQ(hookCalls, std::vector<std::string>{"unregister tok-1"});
    EXPECT_FALSE(account->isSignedIn());
    EXPECT_FALSE(item("session"));
    EXPECT_EQ(account->providerLabel(), "email");
}

TEST_F(AccountTest, AWaitingEmailSignInIsLoadedOnlyWhileYoungerThanTwoDays) {
    putPending("owner@example.com", "S", platform::Date::now().adding(-172'799));
    EXPECT_EQ(makeAccount()->pendingEmail.get(), "owner@example.com");
    putPending("owner@example.com", "S", platform::Date::now().adding(-172'800));
    EXPECT_FALSE(makeAccount()->pendingEmail.get());
    EXPECT_TRUE(item("pending")) << "an expired record is not deleted here";
}

}  // namespace
