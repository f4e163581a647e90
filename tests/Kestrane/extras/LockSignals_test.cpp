// The lock signal stream: each notice once, never a wake, every subscriber served, nothing replayed.
#include "Kestrane/extras/LockSignals.h"

#include <gtest/gtest.h>

#include "platform/system/SessionNotices.h"
#include "tests/support/VirtualTime.h"

using namespace vestagon;
namespace notice = platform::workspace_notice;

namespace {

class LockSignalsTest : public testsupport::VirtualTimeTest {
protected:
    platform::NoticeCenter workspace;
    platform::NoticeCenter distributed;
    platform::Publisher<LockSignal> stream = makeLockSignals(workspace, distributed);
};

TEST_F(LockSignalsTest, EachNoticeIsOneSignalAndAWakeIsNone) {
    std::vector<LockSignal> first, second;
    distributed.post(platform::login_notice::screenIsLocked);  // before anyone listens: not replayed
    rt.runUntilIdle();
    auto a = stream.sink([&](LockSignal s) { first.push_back(s); });
    auto b = stream.sink([&](LockSignal s) { second.push_back(s); });

    distributed.post(platform::login_notice::screenIsLocked);
    workspace.post(notice::sessionDidResignActive);
    workspace.post(notice::screensDidSleep);
    workspace.post(notice::willSleep);
    workspace.post(notice::didWake);
    workspace.post(notice::screensDidWake);
    workspace.post(notice::willPowerOff);
    EXPECT_TRUE(first.empty()) << "delivered on the main actor a turn later";
    rt.runUntilIdle();
    const std::vector<LockSignal> expected = {LockSignal::locked, LockSignal::switchedUser, LockSignal::displaySleep,
                                              LockSignal::sleep, LockSignal::shutDown};
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);

    a.cancel();
    distributed.post(platform::login_notice::screenIsLocked);
    rt.runUntilIdle();
    EXPECT_EQ(first.size(), 5u);
    EXPECT_EQ(second.size(), 6u);
}

}  // namespace
