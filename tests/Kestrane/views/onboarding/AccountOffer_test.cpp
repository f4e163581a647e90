// The account offer: a sign-in while it is shown turns e-mail alerts on and ends the step once; nothing
// else does.
#include <gtest/gtest.h>

#include "Kestrane/alerts/AlertSender.h"
#include "Kestrane/views/onboarding/AccountOfferLayout.h"
#include "Kestrane/views/onboarding/AccountOfferView.h"
#include "tests/Kestrane/views/account/AccountViewsTest.h"
#include "tests/support/FakeURLSession.h"

namespace {

using namespace platform::ui;
using vestagon::AccountOfferView;
using vestagon::AlertSender;

class AccountOfferTest : public accountviewstest::AccountViewsTest {
protected:
    std::shared_ptr<testsupport::FakeTransferService> net = std::make_shared<testsupport::FakeTransferService>();
    std::shared_ptr<AlertSender> alerts;
    int dones = 0;
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void open(bool signedIn) {
        start(false, true);
        makeAccount();
        if (signedIn) account->session = session();
        AlertSender::Parts c;
        c.account = account;
        c.defaults = defaults;
        c.deviceName = [] { return std::string("Mac"); };
        c.timeZone = [] { return std::string("UTC"); };
        c.folder = dir / "outbox";
        c.makeSession =
            [this](std::weak_ptr<platform::URLSessionDelegate> delegate) -> std::shared_ptr<platform::URLSession> {
            return net->makeSession(platform::URLSessionConfiguration::background("vestagon.alerts"), delegate);
        };
        alerts = AlertSender::make(std::move(c));
        rt.runUntilIdle();
        graph = graphOf([this] { return AccountOfferView{[this] { ++dones; }, account, alerts}; });
        ui = std::make_unique<Inspector>(*graph);
        ui->root();
    }
    void change(bool signedIn) {
        if (signedIn)
            account->session = session();
        else
            account->session = std::nullopt;
        rt.runUntilIdle();
        ui->root();
        rt.runUntilIdle();
    }
};

TEST_F(AccountOfferTest, ASignInWhileShownTurnsAlertsOnAndEndsTheStepOnce) {
    open(false);
    EXPECT_TRUE(ui->hasText(vestagon::AccountOfferLayout::headline));
    change(true);
    EXPECT_EQ(dones, 1);
    EXPECT_EQ(defaults->objectForKey("alerts.on"), platform::DefaultsValue(true));
    EXPECT_FALSE(defaults->objectForKey("alerts.touched"));
    EXPECT_TRUE(alerts->wantsAlerts.get());
    change(true);
    EXPECT_EQ(dones, 1);
}

TEST_F(AccountOfferTest, NotNowChangesNothing) {
    open(false);
    ASSERT_TRUE(ui->press("Not now"));
    EXPECT_EQ(dones, 1);
    EXPECT_FALSE(defaults->objectForKey("alerts.on"));
    EXPECT_FALSE(account->isSignedIn());
}

TEST_F(AccountOfferTest, StartingSignedInOrSigningOutDoesNothing) {
    open(true);
    rt.advance(1);
    change(false);
    EXPECT_EQ(dones, 0);
    EXPECT_FALSE(defaults->objectForKey("alerts.on"));
}

}  // namespace
