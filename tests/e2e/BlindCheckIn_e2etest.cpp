// The guard on while it cannot see unlocks (no login session to watch): its check-ins never tell the service
// it is watching; they say off, and why.
#include <gtest/gtest.h>

#include "tests/e2e/AlertForm.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;

TEST(BlindCheckInScenario, ABlindGuardsCheckInsSayOffAndBlindNeverOn) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    // This program alone finds no system bus, so no logind: the programs around it keep theirs.
    testsupport::ScopedEnv noBus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (desktop.home() / "no-bus").string());
    GuardedProgram program(desktop);
    ASSERT_TRUE(program.startGuarded()) << program.failure();

    auto& service = desktop.service();
    ASSERT_TRUE(service.waitForRequests("/api/watch/beat", 1, std::chrono::seconds(30))) << program.log();
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return program.trayMenu().find("Vestagon is on but can't see unlocks") != std::string::npos; }, 30))
        << program.trayMenu();
    const auto beats = service.requests("/api/watch/beat");
    std::size_t blind = 0;
    for (const auto& request : beats) {
        const auto beat = e2e::jsonBody(request);
        EXPECT_EQ(beat.value("on", true), false) << beat.dump();
        blind += beat.value("reason", std::string()) == "blind" ? 1 : 0;
    }
    EXPECT_GE(blind, 1u) << program.log();
}

}  // namespace
