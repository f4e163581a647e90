// The check-in watch over the account object: a deletion under way stops the check-ins with one last
// signed-out beat on the token that is about to go.
#include "tests/Kestrane/alerts/AlertWatchTestBed.h"

#include "tests/support/FakeVaultAccount.h"

namespace vestagon {
namespace {

class AlertWatchAccountTest : public AlertWatchTestBed {
protected:
    void SetUp() override { defaults->setBool("watch.seen", true); }
};

TEST_F(AlertWatchAccountTest, ADeletionUnderWaySendsTheSignedOutBeatAndForgetsTheState) {
    auto account = std::make_shared<testsupport::FakeVaultAccount>();
    account->signIn("tok-2", "owner@example.com");
    auto c = collaborators();
    c.account = AlertWatch::accountOver(account);
    watch = AlertWatch::make(c);
    watch->startWatch(true);
    rt.runUntilIdle();
    ASSERT_EQ(beatNames(), "on");
    EXPECT_EQ(net->sent()[0].request.value("Authorization"), "Bearer tok-2");
    account->deleting = true;
    EXPECT_FALSE(watch->mayCheckIn());
    watch->outboxPass();
    rt.runUntilIdle();
    EXPECT_EQ(beatNames(), "on,signed-out,signed-out");
    EXPECT_FALSE(defaults->boolForKey("watch.toldOn"));
    // Nothing is forgotten while the stored session cannot be read.
    account->deleting = false;
    account->signOut();
    account->unreadable = true;
    defaults->setBool("watch.toldOn", true);
    watch->outboxPass();
    EXPECT_TRUE(defaults->boolForKey("watch.toldOn"));
}

}  // namespace
}  // namespace vestagon
