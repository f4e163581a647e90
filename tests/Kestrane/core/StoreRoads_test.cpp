// The store's owned roads on their own: the alert wait measured from the hold, and the watch for the owner's
// return at activation and wake.
#include <gtest/gtest.h>

#include <vector>

#include "Kestrane/core/AlertWait.h"
#include "Kestrane/core/ReturnWatch.h"
#include "platform/system/SessionNotices.h"
#include "tests/support/VirtualTime.h"

namespace vestagon {
namespace {

using platform::UUID;

class AlertWaitTest : public testsupport::VirtualTimeTest {
protected:
    AlertWait wait;
    std::vector<UUID> ranOut;
    std::function<void(const UUID&)> record() {
        return [this](const UUID& id) { ranOut.push_back(id); };
    }
};

TEST_F(AlertWaitTest, AWaitStartedAgainKeepsTheTimeSinceTheHoldAndReplacesTheOneBefore) {
    UUID id = UUID::random();
    wait.hold();
    wait.start(id, 30, record());
    rt.advance(20);
    // The PIN entry shows: the longer wait counts from the hold, not from now.
    wait.start(id, 120, record());
    rt.advance(99);
    EXPECT_TRUE(ranOut.empty());
    rt.advance(1.5);
    EXPECT_EQ(ranOut, std::vector<UUID>{id}) << "ran out once: the 30 s wait was replaced";
}

TEST_F(AlertWaitTest, ACancelledWaitCallsNothing) {
    wait.start(UUID::random(), 30, record());
    rt.advance(10);
    wait.cancel();
    rt.advance(60);
    EXPECT_TRUE(ranOut.empty());
}

class ReturnWatchTest : public testsupport::VirtualTimeTest {
protected:
    platform::NoticeCenter app;
    platform::NoticeCenter workspace;
    ReturnWatch watch{&app, &workspace};
    int returns = 0;
};

TEST_F(ReturnWatchTest, ActivationAndWakeEachCallBackOnceUntilStopped) {
    watch.start([this] { ++returns; });
    watch.start([this] { ++returns; });  // a second launch adds no second observer
    app.post(platform::application_notice::didBecomeActive);
    workspace.post(platform::workspace_notice::didWake);
    workspace.post(platform::workspace_notice::screensDidWake);  // not a return
    EXPECT_EQ(returns, 2);
    watch.stop();
    app.post(platform::application_notice::didBecomeActive);
    EXPECT_EQ(returns, 2);
    EXPECT_EQ(app.observerCount() + workspace.observerCount(), 0u);
}

}  // namespace
}  // namespace vestagon
