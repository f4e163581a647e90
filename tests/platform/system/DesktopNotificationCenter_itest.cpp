// The desktop notification centre against python3-dbusmock's notification daemon on a private session bus.
#include <gtest/gtest.h>

#include <memory>

#include "platform/runtime/Task.h"
#include "platform/system/DesktopNotificationCenter.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/PrivateBus.h"

namespace platform {
namespace {

class DesktopNotificationCenterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bus = new testsupport::PrivateBus(testsupport::PrivateBus::Kind::session);
        daemon = bus->startMockTemplate("notification_daemon");
        ASSERT_TRUE(bus->waitForName("org.freedesktop.Notifications"));
        testsupport::ensureLiveRuntime();
    }
    static void TearDownTestSuite() {
        delete bus;
        bus = nullptr;
    }
    static inline testsupport::PrivateBus* bus = nullptr;
    static inline pid_t daemon = -1;
};

TEST_F(DesktopNotificationCenterTest, PostsOnceTheTriggerTimeHasPassedWithCategoryAndThreadAsHints) {
    DesktopNotificationCenter centre;
    NotificationRequest request;
    request.identifier = "A1";
    request.content = {
        "Someone unlocked your computer", "At 9:41, while Vestagon was on.", true, "unlock", "unlocks", 1.0};
    request.triggerSeconds = 2.0;
    centre.add(request);

    testsupport::turnLoop(1.0);
    EXPECT_EQ(bus->serviceLog(daemon).find("Notify"), std::string::npos) << "shown before its trigger time";

    ASSERT_TRUE(testsupport::waitUntil([&] { return bus->serviceLog(daemon).find("Notify") != std::string::npos; }));
    std::string log = bus->serviceLog(daemon);
    EXPECT_NE(log.find("\"Vestagon\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"Someone unlocked your computer\" \"At 9:41, while Vestagon was on.\""), std::string::npos)
        << log;
    EXPECT_NE(log.find("\"x-vestagon-category\": \"unlock\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"x-vestagon-thread\": \"unlocks\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"sound-name\": \"message-new-instant\""), std::string::npos) << log;
}

TEST_F(DesktopNotificationCenterTest, AuthorizationFollowsWhetherAServerAnswers) {
    DesktopNotificationCenter centre;
    auto answer = spawn([&]() -> Async<bool> { co_return co_await centre.requestAuthorization(); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.isFinished(); }));
    EXPECT_EQ(answer.peek(), std::optional<bool>(true));

    DesktopNotificationCenter nowhere(DesktopNotificationCenter::Options{"unix:path=/nonexistent/bus", "Vestagon"});
    auto refused = spawn([&]() -> Async<bool> { co_return co_await nowhere.requestAuthorization(); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return refused.isFinished(); }));
    EXPECT_EQ(refused.peek(), std::optional<bool>(false));
}

}  // namespace
}  // namespace platform
