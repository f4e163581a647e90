// The account tied to its live neighbours: the URL sessions' token, the check-in watch told of a new
// session, a sign-out and a deletion, and push sync withdrawing its registration on the way.
#include "Kestrane/alerts/AccountServices.h"

#include "Kestrane/account/PushSync.h"
#include "Kestrane/alerts/AlertWatch.h"
#include "Kestrane/alerts/AlertWatchOp.h"
#include "Kestrane/alerts/WatchRequests.h"
#include "platform/net/URLSession.h"
#include "tests/Kestrane/account/AccountTest.h"
#include "tests/support/FakeURLSession.h"

namespace {

using vestagon::AlertWatch;
using vestagon::AlertWatchChannel;

class AccountServicesTest : public accounttest::AccountTest {
protected:
    std::shared_ptr<testsupport::FakeTransferService> net = std::make_shared<testsupport::FakeTransferService>();
    platform::NoticeCenter workspace, app;
    std::vector<std::string> pushRoutes;
    std::shared_ptr<vestagon::Account> account;
    std::shared_ptr<vestagon::PushSync> push;
    std::shared_ptr<AlertWatch> watch;
    bool guardOn = false;

    void SetUp() override {
        agree();
        defaults->setBool("watch.seen", true);
        putSession(session("tok-1"));
    }
    /// The account over the stored session, push sync and the watch, tied together.
    void build() {
        account = makeAccount();
        push = vestagon::PushSync::make({
            .account = account,
            .serviceURL = *platform::URL::parse("https://s.test/"),
            .defaults = defaults,
            .otherDevicesOn = [] { return true; },
            .backstopOn = [] { return true; },
            .transport = [this](platform::URLRequest request) -> platform::Async<int> {
                pushRoutes.push_back(request.url.path() + " " + request.value("Authorization").value_or(""));
                co_return 200;
            },
        });
        AlertWatch::Parts c;
        c.account = AlertWatch::accountOver(account);
        c.serviceURL = platform::URL::parse("https://service.test/");
        c.defaults = defaults;
        c.makeSession = [this](AlertWatchChannel, std::weak_ptr<platform::URLSessionDelegate> delegate) {
            return net->makeSession(platform::URLSessionConfiguration::ephemeral(), delegate);
        };
        c.folder = dir / "outbox";
        c.workspace = &workspace;
        c.appCenter = &app;
        c.watchesSystemPower = false;
        c.jitter = [] { return 0.5; };
        watch = AlertWatch::make(c);
        vestagon::connectAccount(account, push, watch, [this] { return guardOn; });
    }
    void TearDown() override { platform::URLSession::setTokenProvider(nullptr); }

    /// The beats the watch sent, by name, with the bearer each carried; a copy of the same beat on the other
    /// channel counts once.
    std::vector<std::string> beats() const {
        std::vector<std::string> out;
        std::optional<platform::Data> previous;
        for (const auto& s : net->sent()) {
            if (s.request.url.path() != "/api/watch/beat" || s.body == previous) continue;
            previous = s.body;
            vestagon::AlertWatchOp op;
            op.body = s.body;
            out.push_back(vestagon::describeOp(op).name + " " + s.request.value("Authorization").value_or(""));
        }
        return out;
    }
};

TEST_F(AccountServicesTest, ASessionReadableAgainAndASignOutReachTheWatchOnTheRightToken) {
    fake.script(accounttest::Fake::Call::copy, accounttest::Fake::dataProtection,
                platform::errSecInteractionNotAllowed);
    build();
    watch->startWatch(true);
    rt.runUntilIdle();
    EXPECT_FALSE(platform::URLSession::tokenProvider()());
    EXPECT_TRUE(beats().empty()) << "nothing to check in with while the session cannot be read";

    // The screen unlock reads the session again: the watch tells the service at once, with its token.
    account->retryUnreadable();
    rt.runUntilIdle();
    EXPECT_EQ(platform::URLSession::tokenProvider()(), std::optional<std::string>("tok-1"));
    EXPECT_EQ(beats(), std::vector<std::string>{"on Bearer tok-1"});

    // Signing out: push sync withdraws the registration and the watch sends its signed-out beat, both on
    // the token that is about to go; then no token is given out.
    account->signOut();
    rt.runUntilIdle();
    EXPECT_EQ(beats(), (std::vector<std::string>{"on Bearer tok-1", "signed-out Bearer tok-1"}));
    EXPECT_EQ(pushRoutes, std::vector<std::string>{"/api/push/unregister Bearer tok-1"});
    EXPECT_FALSE(platform::URLSession::tokenProvider()());
}

TEST_F(AccountServicesTest, AFinishedDeletionLeavesTheWatchSignedOutAndTurnsAlertsOff) {
    build();
    watch->startWatch(true);
    rt.runUntilIdle();
    ASSERT_TRUE(defaults->boolForKey("watch.toldOn"));
    account->finishDeletion();
    rt.runUntilIdle();
    EXPECT_EQ(beats(), (std::vector<std::string>{"on Bearer tok-1", "signed-out Bearer tok-1"}));
    EXPECT_FALSE(defaults->boolForKey("watch.toldOn"));
    EXPECT_FALSE(watch->lastCheckIn.get());
    // No alert sender is running here: turning its switch off finds nothing and does nothing.
    ASSERT_TRUE(account->hooks.alertsOff);
    EXPECT_NO_FATAL_FAILURE(account->hooks.alertsOff());
}

TEST_F(AccountServicesTest, AHookCalledAfterTheWatchIsGoneDoesNothing) {
    build();
    watch.reset();
    account->signOut();
    rt.runUntilIdle();
    EXPECT_TRUE(net->sent().empty());
    EXPECT_EQ(pushRoutes.size(), 1u) << "push sync still withdraws its registration";
}

}  // namespace
