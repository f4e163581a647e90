#include <gtest/gtest.h>

#include "Kestrane/core/ArmClock.h"
#include "tests/support/VirtualTime.h"

namespace {

using vestagon::bootTimeFromProcStat;

TEST(BootTime, ReadsTheKernelsBootLine) {
    EXPECT_EQ(bootTimeFromProcStat("cpu  1 2 3\nintr 5\nbtime 1767600000\nprocesses 9\n"), 1767600000.0);
    EXPECT_EQ(bootTimeFromProcStat("btime 0\n"), std::nullopt);
    EXPECT_EQ(bootTimeFromProcStat("btime -5\n"), std::nullopt);
    EXPECT_EQ(bootTimeFromProcStat("btime soon\n"), std::nullopt);
    EXPECT_EQ(bootTimeFromProcStat("cpu 1 2 3\n"), std::nullopt);
}

TEST(BootTime, TheMachineHasOne) {
    auto boot = vestagon::kernelBootTime();
    ASSERT_TRUE(boot);
    EXPECT_GT(*boot, 1.0e9);
}

class ArmClockTest : public testsupport::VirtualTimeTest {};

TEST_F(ArmClockTest, CountsSleepAndTellsARestart) {
    auto clock = vestagon::ArmClock::standard();
    auto before = clock.monotonicNs();
    auto boot = clock.bootTime();
    rt.sleep(3600);
    EXPECT_EQ(clock.monotonicNs() - before, 3600ULL * 1'000'000'000ULL);
    EXPECT_EQ(clock.bootTime(), boot);
    rt.virtualClock().reboot(*boot + 7200);
    EXPECT_EQ(clock.bootTime(), *boot + 7200);
}

}  // namespace
