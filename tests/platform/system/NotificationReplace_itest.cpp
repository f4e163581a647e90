// A notice posted again under its identifier replaces the one on the screen, and removing it closes it:
// against python3-dbusmock's notification daemon on a private session bus.
#include <gtest/gtest.h>

#include <memory>

#include "platform/system/DesktopNotificationCenter.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/PrivateBus.h"

namespace platform {
namespace {

class Clicks final : public UserNotificationCenterDelegate {
public:
    std::vector<std::string> clicked;
    PresentationOptions willPresent(const DeliveredNotification&) override { return {true, true, false}; }
    void didReceive(const DeliveredNotification& n) override { clicked.push_back(n.identifier + " " + n.content.body); }
};

class NotificationReplaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::ensureLiveRuntime(); }
    void SetUp() override {
        bus = std::make_unique<testsupport::PrivateBus>(testsupport::PrivateBus::Kind::session);
        daemon = bus->startMockTemplate("notification_daemon");
        ASSERT_TRUE(bus->waitForName("org.freedesktop.Notifications"));
    }
    bool logged(const std::string& text) const { return bus->serviceLog(daemon).find(text) != std::string::npos; }
    static NotificationRequest reminder(const std::string& version) {
        NotificationRequest r;
        r.identifier = "vestagon.update";
        r.content.title = "A Vestagon update is ready";
        r.content.body = "Version " + version + ". Open Vestagon to install it.";
        return r;
    }

    std::unique_ptr<testsupport::PrivateBus> bus;
    pid_t daemon = -1;
};

TEST_F(NotificationReplaceTest, PostedReplacedOpenedAndClosed) {
    DesktopNotificationCenter centre({bus->address(), "Vestagon", [] { return false; }});
    auto delegate = std::make_shared<Clicks>();
    centre.setDelegate(delegate);

    // Posted: a new notice (replaces nothing).
    centre.add(reminder("1.6"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return logged("Notify \"Vestagon\" 0 "); }));
    // Posted again under the same identifier: it replaces the server's notice 1.
    testsupport::turnLoop(0.3);
    centre.add(reminder("1.7"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return logged("Notify \"Vestagon\" 1 "); })) << bus->serviceLog(daemon);

    // Opened: a click on notice 1 reaches the delegate with the newer content.
    auto tool = bus->startService({"/usr/bin/gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                                   "--object-path", "/org/freedesktop/Notifications", "--method",
                                   "org.freedesktop.DBus.Mock.EmitSignal", "org.freedesktop.Notifications",
                                   "ActionInvoked", "us", "[<uint32 1>, <'default'>]"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !delegate->clicked.empty(); }, 5));
    bus->stopService(tool);
    EXPECT_EQ(delegate->clicked, std::vector<std::string>{"vestagon.update Version 1.7. Open Vestagon to install it."});

    // Closed: taken off the screen by its identifier; an unknown identifier closes nothing.
    centre.removeDeliveredNotifications({"vestagon.update", "other"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return logged("CloseNotification 1"); })) << bus->serviceLog(daemon);
    centre.add(reminder("1.8"));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return logged("Notify \"Vestagon\" 0 \"\" \"A Vestagon update is ready\" \"Version 1.8");
    })) << "after a close the next notice is a new one: "
        << bus->serviceLog(daemon);
}

}  // namespace
}  // namespace platform
