// The e-mail alerts sheet over the sender's switch: "alerts.touched" first, on without a proof, off through
// the owner gate while the guard is on, a sign-in inside the sheet turning alerts on, and the switch's
// title by the video setting.
#include <gtest/gtest.h>

#include "Kestrane/views/account/AlertsLayout.h"
#include "Kestrane/views/account/AlertsView.h"
#include "Kestrane/views/account/SignInOptionsLayout.h"
#include "tests/Kestrane/views/account/AccountViewsTest.h"
#include "tests/support/FakeURLSession.h"

namespace {

using namespace platform::ui;
using vestagon::AlertsLayout;
using vestagon::AlertsView;

const char* withVideo = "Email me the photos and video";
const char* photosOnly = "Email me the photos";

class AlertsViewTest : public accountviewstest::AccountViewsTest {
protected:
    std::shared_ptr<testsupport::FakeTransferService> net = std::make_shared<testsupport::FakeTransferService>();
    std::shared_ptr<vestagon::AlertSender> sender;
    vestagon::CaptureSettings capture{defaults};
    vestagon::AppearanceSetting appearance{defaults};
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;
    /// The keys written, in order.
    std::vector<std::string> writes;
    platform::AnyCancellable touched, on;

    void open(bool armed, bool signedIn, bool alertsOn) {
        start(false, false, armed);
        makeAccount();
        if (signedIn) signIn();
        defaults->setBool("alerts.on", alertsOn);
        vestagon::AlertSender::Parts c;
        c.account = account;
        c.defaults = defaults;
        c.deviceName = [] { return std::string("Mac"); };
        c.timeZone = [] { return std::string("UTC"); };
        c.folder = dir / "outbox-alerts";
        c.makeSession =
            [this](std::weak_ptr<platform::URLSessionDelegate> delegate) -> std::shared_ptr<platform::URLSession> {
            return net->makeSession(platform::URLSessionConfiguration::background("vestagon.alerts"), delegate);
        };
        sender = vestagon::AlertSender::make(std::move(c));
        touched = defaults->observe("alerts.touched", [this](const auto&) { writes.push_back("alerts.touched"); });
        on = defaults->observe("alerts.on", [this](const auto&) { writes.push_back("alerts.on"); });
        graph = graphOf([this] { return AlertsView{sender, account, &capture, defaults, &appearance, apple}; });
        ui = std::make_unique<Inspector>(*graph);
        settle();
    }
    void flip(const char* title) {
        ASSERT_TRUE(ui->flip(title)) << title;
        settle();
    }
};

TEST_F(AlertsViewTest, SwitchingOnNeedsNoProofEvenWhileOnAndTouchesFirst) {
    open(true, true, false);
    EXPECT_TRUE(ui->hasText("To owner@example.com"));
    EXPECT_EQ(ui->isOn(withVideo), false);
    flip(withVideo);
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_TRUE(sender->wantsAlerts.get());
    EXPECT_EQ(ui->isOn(withVideo), true);
    EXPECT_TRUE(defaults->boolForKey("alerts.on"));
    EXPECT_EQ(writes, (std::vector<std::string>{"alerts.touched", "alerts.on"}));
}

TEST_F(AlertsViewTest, SwitchingOffWhileOnGoesThroughTheGateAndStaysOnWhenCancelled) {
    open(true, true, true);
    flip(withVideo);
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_TRUE(ui->sheet().hasText("To turn email alerts off while Vestagon is on."));
    EXPECT_TRUE(defaults->boolForKey("alerts.touched"));
    EXPECT_EQ(ui->isOn(withVideo), true) << "on until the proof passes";
    EXPECT_TRUE(ui->sheet().pressShortcut("escape"));
    settle();
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_TRUE(sender->wantsAlerts.get());

    flip(withVideo);
    ASSERT_TRUE(ui->hasSheet());
    Inspector sheet = ui->sheet();
    enter(sheet, "", "123456");
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_FALSE(sender->wantsAlerts.get());
    EXPECT_FALSE(defaults->boolForKey("alerts.on"));
}

TEST_F(AlertsViewTest, SwitchingOffWhileOffTakesEffectAtOnce) {
    open(false, true, true);
    flip(withVideo);
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_FALSE(sender->wantsAlerts.get());
    EXPECT_EQ(defaults->objectForKey("alerts.on"), platform::DefaultsValue(false));
    EXPECT_TRUE(touch.reasons.empty());
}

TEST_F(AlertsViewTest, ASignInInsideTheSheetTurnsTheAlertsOn) {
    distribution("store");
    answers["/api/auth/apple"] = {{200, R"({"token":"tok-9","email":"owner@example.com","provider":"apple"})"}};
    open(false, false, false);
    EXPECT_TRUE(ui->hasText(AlertsLayout::signInLine));
    EXPECT_TRUE(ui->hasText(AlertsLayout::providerNote));
    EXPECT_FALSE(ui->toggle(withVideo));

    platform::AppleIDCredential credential;
    credential.identityToken = platform::dataFrom("identity");
    apple->outcome = credential;
    ASSERT_TRUE(ui->press(vestagon::SignInOptionsLayout::appleTitle));
    settle();
    ASSERT_TRUE(account->isSignedIn());
    EXPECT_TRUE(ui->hasText("To owner@example.com"));
    EXPECT_EQ(ui->isOn(withVideo), true);
    EXPECT_TRUE(defaults->boolForKey("alerts.on"));
    EXPECT_TRUE(ui->hasText(AlertsLayout::providerNote));
}

TEST_F(AlertsViewTest, TheTitleFollowsTheVideoSwitch) {
    open(false, true, true);
    EXPECT_TRUE(ui->toggle(withVideo));
    capture.setRecordVideo(false);
    settle();
    EXPECT_FALSE(ui->toggle(withVideo));
    EXPECT_EQ(ui->isOn(photosOnly), true);
}

}  // namespace
