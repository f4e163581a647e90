// The notification permission against python3-dbusmock's notification daemon, and with no server.
#include <gtest/gtest.h>

#include "platform/system/NotificationPermission.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/PrivateBus.h"

namespace platform {
namespace {

NotificationAuthorization read(NotificationPermission& permission) {
    auto answer = spawn([&]() -> Async<NotificationAuthorization> {
        auto reading = permission.authorizationStatus();
        co_return co_await reading;
    });
    EXPECT_TRUE(testsupport::waitUntil([&] { return answer.isFinished(); }));
    return answer.peek().value_or(NotificationAuthorization::notDetermined);
}

TEST(NotificationPermissionTest, AllowedWhileAServerOwnsTheNameElseDenied) {
    testsupport::PrivateBus bus(testsupport::PrivateBus::Kind::session);
    testsupport::ensureLiveRuntime();
    auto permission = makeNotificationPermission(bus.address());
    EXPECT_EQ(read(*permission), NotificationAuthorization::denied) << "no server yet";

    bus.startMockTemplate("notification_daemon");
    ASSERT_TRUE(bus.waitForName("org.freedesktop.Notifications"));
    EXPECT_EQ(read(*permission), NotificationAuthorization::authorized);

    auto nowhere = makeNotificationPermission("unix:path=/nonexistent/bus");
    EXPECT_EQ(read(*nowhere), NotificationAuthorization::denied);
}

}  // namespace
}  // namespace platform
