// The guard on while it cannot see unlocks (no login session to watch): the tray menu says so, and why,
// where the owner looks, not only the log.
#include <gtest/gtest.h>

#include "platform/foundation/Files.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;

TEST(BlindGuardScenario, TheTrayMenuSaysTheGuardIsOnButCannotSeeUnlocksAndWhy) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    ASSERT_TRUE(platform::writeFileAtomically(
        desktop.dataFolder() / "state.json",
        std::string_view(R"({"armedAt":"2026-01-05T08:00:00Z","events":[],"armedBy":{"by":"owner"}})")));
    // This program alone finds no system bus, so no logind: the programs around it keep theirs.
    testsupport::ScopedEnv noBus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (desktop.home() / "no-bus").string());
    GuardedProgram program(desktop);
    ASSERT_TRUE(program.start()) << program.failure();

    std::string menu;
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            menu = program.trayMenu();
            return menu.find("Vestagon is on but can't see unlocks") != std::string::npos;
        },
        30))
        << menu << "\n"
        << program.log();
    EXPECT_NE(menu.find("Why: no system bus"), std::string::npos) << menu;
    EXPECT_EQ(menu.find("Vestagon is on\n"), std::string::npos) << "the plain \"on\" line is still there:\n" << menu;
}

}  // namespace
