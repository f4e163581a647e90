// The check-in watch over the account object: a deletion under way stops the check-ins with one last
// signed-out beat on the token that is about to go, and a signed-out beat the service did not answer is
// sent again by the next start, with the session it ends.
#include "tests/Kestrane/alerts/AlertWatchTestBed.h"

#include <atomic>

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
    auto c = parts();
    c.account = AlertWatch::accountOver(account);
    watch = AlertWatch::make(c);
    watch->startWatch(true);
    rt.runUntilIdle();
    ASSERT_EQ(beatNames(), "on");
    EXPECT_EQ(net->sent()[0].request.value("Authorization"), "Bearer tok-2");
    account->deleting = true;
    EXPECT_FALSE(probe().mayCheckIn());
    probe().outboxPass();
    rt.runUntilIdle();
    EXPECT_EQ(beatNames(), "on,signed-out,signed-out");
    EXPECT_FALSE(defaults->boolForKey("watch.toldOn"));
    // Nothing is forgotten while the stored session cannot be read.
    account->deleting = false;
    account->signOut();
    account->unreadable = true;
    defaults->setBool("watch.toldOn", true);
    probe().outboxPass();
    EXPECT_TRUE(defaults->boolForKey("watch.toldOn"));
}

TEST_F(AlertWatchAccountTest, ASignedOutBeatWithoutAnAnswerIsSentByTheNextStartWithTheSessionItEnds) {
    // The keychain item the program gives; the token in it is the old session's. A keychain may not answer for
    // seconds, so no call reaches it from the main thread.
    std::optional<platform::Data> item;
    std::atomic<int> callsOnMain = 0;
    AlertWatch::SignedOutKeeping keeping{[&] {
                                             if (platform::runtime().isMainThread()) ++callsOnMain;
                                             return item;
                                         },
                                         [&](const std::optional<platform::Data>& bytes) {
                                             if (platform::runtime().isMainThread()) ++callsOnMain;
                                             item = bytes;
                                             return true;
                                         }};
    auto startWith = [&](bool on) {
        make();
        watch->keepSignedOutBeatsIn(keeping);
        watch->startWatch(on);
        rt.runUntilIdle();
    };
    startWith(true);
    ASSERT_EQ(beatNames(), "on");

    // Signed out with no network, then a quit before any answer came.
    net->answer("/api/watch/beat", {.status = 0, .error = platform::URLError::notConnectedToInternet});
    watch->signingOut("tok");
    signedIn = false;
    token.reset();
    rt.runUntilIdle();
    EXPECT_EQ(beatNames(), "on,signed-out,signed-out");
    ASSERT_TRUE(item);
    EXPECT_NE(platform::stringFrom(*item).find(R"("token":"tok")"), std::string::npos);
    watch.reset();

    // The next start has no session of its own, and the network is back.
    net = std::make_shared<testsupport::FakeTransferService>();
    startWith(false);
    auto beats = sentTo("beat");
    ASSERT_FALSE(beats.empty());
    EXPECT_EQ(beatNames().substr(0, 10), "signed-out");
    EXPECT_EQ(beats[0].request.value("Authorization"), "Bearer tok");
    EXPECT_FALSE(item) << "answered: nothing is owed any more";
    watch.reset();

    // A later start owes nothing.
    net = std::make_shared<testsupport::FakeTransferService>();
    startWith(false);
    EXPECT_TRUE(sentTo("beat").empty());
    EXPECT_EQ(callsOnMain, 0);
}

TEST_F(AlertWatchAccountTest, ABeatOwedWhileTheKeptOnesAreReadIsKeptBesideThem) {
    std::optional<platform::Data> item;
    AlertWatch::SignedOutKeeping keeping{[&] { return item; },
                                         [&](const std::optional<platform::Data>& bytes) {
                                             item = bytes;
                                             return true;
                                         }};
    // A run that signed out without network leaves one beat kept.
    net->answer("/api/watch/beat", {.status = 0, .error = platform::URLError::notConnectedToInternet});
    make();
    watch->keepSignedOutBeatsIn(keeping);
    watch->startWatch(true);
    rt.runUntilIdle();
    watch->signingOut("tok-1");
    rt.runUntilIdle();
    watch.reset();
    ASSERT_TRUE(item);

    // The next run signs out again before the read of the kept one has answered; both stay owed.
    make();
    watch->keepSignedOutBeatsIn(keeping);
    defaults->setBool("watch.toldOn", true);
    watch->signingOut("tok-2");
    rt.runUntilIdle();
    ASSERT_TRUE(item);
    const std::string kept = platform::stringFrom(*item);
    EXPECT_NE(kept.find(R"("token":"tok-1")"), std::string::npos) << kept;
    EXPECT_NE(kept.find(R"("token":"tok-2")"), std::string::npos) << kept;
}

TEST_F(AlertWatchAccountTest, AnOwedSignedOutBeatWaitsAfterAFailedAttemptAndGoesWhenItIsRefused) {
    std::optional<platform::Data> item;
    make();
    watch->keepSignedOutBeatsIn({[&] { return item; },
                                 [&](const std::optional<platform::Data>& bytes) {
                                     item = bytes;
                                     return true;
                                 }});
    watch->startWatch(true);
    rt.runUntilIdle();
    net->answer("/api/watch/beat", {.status = 503});
    watch->signingOut("tok");
    signedIn = false;
    token.reset();
    rt.runUntilIdle();
    const auto sent = sentTo("beat").size();
    // Passes soon after the failure send nothing; one after the wait sends it again.
    probe().outboxPass();
    rt.runUntilIdle();
    EXPECT_EQ(sentTo("beat").size(), sent);
    rt.advance(AlertWatch::signedOutRetry);
    net->clearAnswers();
    net->answer("/api/watch/beat", {.status = 401});
    probe().outboxPass();
    rt.runUntilIdle();
    EXPECT_GT(sentTo("beat").size(), sent);
    // The service refused the old session: nothing is owed any more.
    EXPECT_FALSE(item);
}

}  // namespace
}  // namespace vestagon
