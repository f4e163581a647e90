// Deleting the account: the retries, one series for every caller, the resume at launch, the clean-up.
#include "tests/Kestrane/account/AccountTest.h"

namespace {

using namespace accounttest;
using vestagon::Account;

TEST_F(AccountTest, DeletionRetriesAfterTwoToTwoHundredFiftySixSecondsThenEveryThreeHundred) {
    putSession(session());
    auto account = makeAccount();
    // Eleven refusals (a 204 among them), then the confirmation.
    auto& script = answers["/api/account/delete"];
    for (int i = 0; i < 11; ++i) script.push_back({i == 0 ? 204 : 503});
    script.push_back({200});
    auto task = platform::spawn([account]() -> platform::Async<void> { co_await account->deleteAccount(); });
    rt.runUntilIdle();
    EXPECT_TRUE(account->deletionPending.get());
    EXPECT_TRUE(account->isSignedIn());
    EXPECT_FALSE(account->canUseService());
    EXPECT_EQ(item("deleting"), vestagon::sha256Digest("tok-1"));
    for (int i = 0; i < 3000 && !task.isFinished(); ++i) rt.advance(1);
    ASSERT_TRUE(task.isFinished());

    auto tries = sentTo("/api/account/delete");
    ASSERT_EQ(tries.size(), 12u);
    std::vector<double> waits;
    for (std::size_t i = 1; i < tries.size(); ++i) waits.push_back(tries[i].at - tries[i - 1].at);
    EXPECT_EQ(waits, (std::vector<double>{2, 4, 8, 16, 32, 64, 128, 256, 300, 300, 300}));
    EXPECT_EQ(keysOf(tries[0].body), std::vector<std::string>{"token"});
}

TEST_F(AccountTest, TwoCallersShareOneSeriesAndBothReturnWhenItIsConfirmed) {
    putSession(session());
    auto account = makeAccount();
    answers["/api/account/delete"] = {{500}, {200}};
    auto first = platform::spawn([account]() -> platform::Async<void> { co_await account->deleteAccount(); });
    auto second = platform::spawn([account]() -> platform::Async<void> { co_await account->deleteAccount(); });
    rt.runUntilIdle();
    EXPECT_FALSE(first.isFinished() || second.isFinished());
    rt.advance(2);
    EXPECT_TRUE(first.isFinished() && second.isFinished());
    EXPECT_EQ(sentTo("/api/account/delete").size(), 2u);
    // One unregistration at the start; the sign-out of the clean-up asks once more.
    EXPECT_EQ(std::count(hookCalls.begin(), hookCalls.end(), "unregister tok-1"), 2);
}

TEST_F(AccountTest, FinishingCleansUpInItsOrderAndLeavesNoItem) {
    putSession(session());
    putPending("owner@example.com", "S", platform::Date::now());
    defaults->setBool("alerts.on", true);
    defaults->setBool("account.deleting", true);
    auto account = makeAccount();
    runTask([account]() -> platform::Async<void> { co_await account->deleteAccount(); });
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"unregister tok-1", "unregister tok-1", "alertsOff", "resetVault",
                                                   "accountDeleted"}));
    EXPECT_FALSE(item("session"));
    EXPECT_FALSE(item("pending"));
    EXPECT_FALSE(item("deleting"));
    EXPECT_FALSE(account->pendingEmail.get());
    EXPECT_FALSE(account->deletionPending.get());
    EXPECT_FALSE(account->isSignedIn());
    EXPECT_FALSE(defaults->boolForKey("alerts.on"));
    EXPECT_TRUE(defaults->objectForKey("alerts.on"));
    EXPECT_FALSE(defaults->objectForKey("account.deleting"));
}

TEST_F(AccountTest, WithoutASessionTheCleanUpRunsAtOnceAndNothingIsSent) {
    auto account = makeAccount();
    runTask([account]() -> platform::Async<void> { co_await account->deleteAccount(); });
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"alertsOff", "resetVault", "accountDeleted"}));
    EXPECT_TRUE(defaults->objectForKey("alerts.on"));
}

TEST_F(AccountTest, ADeletionCutShortByAQuitResumesAtLaunchWithItsFirstRequestAtOnce) {
    putSession(session());
    fake.put(Fake::dataProtection, "vestagon.account", "deleting", vestagon::sha256Digest("tok-1"));
    answers["/api/account/delete"] = {{503}, {200}};
    auto account = makeAccount();
    EXPECT_TRUE(account->deletionPending.get()) << "from the restore onwards";
    rt.runUntilIdle();
    EXPECT_EQ(sentTo("/api/account/delete").size(), 1u);
    // The retry waits while the task runs.
    account->retryUnreadable();
    rt.advance(2);
    EXPECT_EQ(sentTo("/api/account/delete").size(), 2u);
    EXPECT_FALSE(account->isSignedIn());
    EXPECT_FALSE(account->deletionTask());
}

}  // namespace
