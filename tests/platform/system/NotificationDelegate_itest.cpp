// The notification centre's delegate against python3-dbusmock's notification daemon: asked before a notice
// is shown while the program is active, and told of a click the server reports.
#include <gtest/gtest.h>

#include <memory>

#include "platform/system/DesktopNotificationCenter.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/PrivateBus.h"

namespace platform {
namespace {

class RecordingDelegate final : public UserNotificationCenterDelegate {
public:
    PresentationOptions answer;
    std::vector<std::string> asked;
    std::vector<std::string> clicked;

    PresentationOptions willPresent(const DeliveredNotification& n) override {
        asked.push_back(n.identifier);
        return answer;
    }
    void didReceive(const DeliveredNotification& n) override {
        clicked.push_back(n.identifier + " " + dump(n.content.userInfo));
    }
};

class NotificationDelegateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::ensureLiveRuntime(); }
    void SetUp() override {
        bus = std::make_unique<testsupport::PrivateBus>(testsupport::PrivateBus::Kind::session);
        daemon = bus->startMockTemplate("notification_daemon");
        ASSERT_TRUE(bus->waitForName("org.freedesktop.Notifications"));
    }
    std::size_t notifies() const {
        std::string log = bus->serviceLog(daemon);
        std::size_t n = 0;
        for (auto at = log.find(" Notify "); at != std::string::npos; at = log.find(" Notify ", at + 1)) ++n;
        return n;
    }
    void runTool(std::vector<std::string> argv) {
        auto pid = bus->startService(argv);
        testsupport::turnLoop(0.5);
        bus->stopService(pid);
    }
    NotificationRequest request(std::string id) {
        NotificationRequest r;
        r.identifier = std::move(id);
        r.content.title = "From your phone";
        r.content.defaultSound = true;
        r.content.userInfo = Json{{"vestagon", Json{{"kind", "unlock"}}}};
        return r;
    }

    std::unique_ptr<testsupport::PrivateBus> bus;
    pid_t daemon = -1;
    bool active = true;
};

TEST_F(NotificationDelegateTest, WhileActiveTheDelegateDecidesAndAClickReachesIt) {
    DesktopNotificationCenter centre({bus->address(), "Vestagon", [this] { return active; }});
    auto delegate = std::make_shared<RecordingDelegate>();
    centre.setDelegate(delegate);

    // Not presented: nothing reaches the server.
    centre.add(request("hidden"));
    testsupport::turnLoop(0.5);
    EXPECT_EQ(delegate->asked, std::vector<std::string>{"hidden"});
    EXPECT_EQ(notifies(), 0u);

    // Presented without sound: shown, with the default action and no sound hint.
    delegate->answer = {true, true, false};
    centre.add(request("shown"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return notifies() == 1; }));
    std::string log = bus->serviceLog(daemon);
    EXPECT_NE(log.find("[\"default\", \"Open\"]"), std::string::npos) << log;
    EXPECT_EQ(log.find("sound-name"), std::string::npos) << log;

    // Not active: the delegate is not asked.
    active = false;
    centre.add(request("inactive"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return notifies() == 2; }));
    EXPECT_EQ(delegate->asked.size(), 2u);

    // A click on the first shown notice (the server numbered it 1), from the server itself.
    runTool({"/usr/bin/gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications", "--object-path",
             "/org/freedesktop/Notifications", "--method", "org.freedesktop.DBus.Mock.EmitSignal",
             "org.freedesktop.Notifications", "ActionInvoked", "us", "[<uint32 1>, <'default'>]"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !delegate->clicked.empty(); }, 5));
    EXPECT_EQ(delegate->clicked, std::vector<std::string>{R"(shown {"vestagon":{"kind":"unlock"}})"});

    // The same signal from anyone else is not a click.
    runTool({"/usr/bin/gdbus", "emit", "--session", "--object-path", "/org/freedesktop/Notifications", "--signal",
             "org.freedesktop.Notifications.ActionInvoked", "2", "default"});
    testsupport::turnLoop(0.5);
    EXPECT_EQ(delegate->clicked.size(), 1u);
}

}  // namespace
}  // namespace platform
