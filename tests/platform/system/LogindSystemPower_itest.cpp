// The sleep hold against python3-dbusmock's logind template on a private system bus: the delay lock
// taken at start (in the background), held through a will-sleep message until allowed, taken again after the
// wake.
#include "platform/system/LogindSystemPower.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/LogindMock.h"
#include "tests/support/MockServiceTest.h"

namespace platform {
namespace {

class LogindSystemPowerTest : public testsupport::MockServiceTest {
protected:
    void TearDown() override {
        logind.reset();
        MockServiceTest::TearDown();
    }
    void startLogind() {
        startMock("logind", "org.freedesktop.login1");
        logind = std::make_unique<testsupport::LogindMock>(bus->address());
    }
    std::vector<testsupport::LogindMock::Inhibitor> inhibitors() { return logind->inhibitors(); }
    void emitSignal(const char* name, bool start) { ASSERT_EQ(logind->emitSignal(name, start), ""); }

    std::unique_ptr<testsupport::LogindMock> logind;
};

TEST_F(LogindSystemPowerTest, ALockIsHeldUntilTheSleepIsAllowedAndTakenAgainAfterTheWake) {
    startLogind();
    std::vector<SystemPower::Message> messages;
    SystemPower::Allow allow;
    LogindSystemPower power(
        [&](SystemPower::Message m, SystemPower::Allow a) {
            messages.push_back(m);
            allow = std::move(a);
        },
        {bus->address()});
    power.start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return power.isSettled(); }));
    EXPECT_TRUE(power.isRegistered());
    auto locks = inhibitors();
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].what, "sleep:shutdown");
    EXPECT_EQ(locks[0].who, "Vestagon");
    EXPECT_EQ(locks[0].mode, "delay");

    emitSignal("PrepareForSleep", true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0], SystemPower::Message::willSleep);
    testsupport::turnLoop(0.2);
    EXPECT_EQ(inhibitors().size(), 1u);  // held while the receiver finishes
    allow();
    EXPECT_TRUE(testsupport::waitUntil([&] { return inhibitors().empty(); }));
    allow();  // a second call does nothing

    emitSignal("PrepareForSleep", false);
    EXPECT_TRUE(testsupport::waitUntil([&] { return inhibitors().size() == 1; }));
    EXPECT_EQ(messages.size(), 1u);

    emitSignal("PrepareForShutdown", true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return messages.size() == 2; }));
    EXPECT_EQ(messages[1], SystemPower::Message::willPowerOff);
    allow();
    EXPECT_TRUE(testsupport::waitUntil([&] { return inhibitors().empty(); }));
}

TEST_F(LogindSystemPowerTest, AWakeWhileTheSleepIsStillHeldTakesTheNextSleepsLockAndTheHeldOneGoesWithItsAllow) {
    startLogind();
    SystemPower::Allow allow;
    LogindSystemPower power([&](SystemPower::Message, SystemPower::Allow a) { allow = std::move(a); },
                            {bus->address()});
    power.start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return power.isRegistered(); }));

    // The receiver still holds the sleep when the wake comes (logind waited no longer).
    emitSignal("PrepareForSleep", true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return allow != nullptr; }));
    emitSignal("PrepareForSleep", false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return inhibitors().size() == 2; })) << "no lock for the next sleep";

    // Its allow lets go of the held one only: the next sleep is delayed too.
    allow();
    EXPECT_TRUE(testsupport::waitUntil([&] { return inhibitors().size() == 1 && power.holdsLock(); }));
}

TEST_F(LogindSystemPowerTest, WithoutLogindTheRegistrationFailsSilently) {
    int messages = 0;
    LogindSystemPower power([&](SystemPower::Message, SystemPower::Allow) { ++messages; }, {bus->address()});
    power.start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return power.isSettled(); }));
    EXPECT_FALSE(power.isRegistered());
    EXPECT_EQ(messages, 0);
}

}  // namespace
}  // namespace platform
