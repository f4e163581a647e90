// The guard on while it cannot see unlocks (no login session to watch): its check-ins are those of a guard
// that is on, with only the reasons the service knows, while the tray tells the owner it is blind.
#include <gtest/gtest.h>

#include <set>

#include "tests/e2e/AlertForm.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;

TEST(BlindCheckInScenario, ABlindGuardsCheckInsSayOnAndCarryOnlyTheKnownReasons) {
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
    const std::set<std::string> known{"off", "quit", "updating", "backstop-off", "signed-out"};
    std::size_t on = 0;
    for (const auto& request : service.requests("/api/watch/beat")) {
        const auto beat = e2e::jsonBody(request);
        if (beat.value("on", false)) {
            ++on;
            EXPECT_FALSE(beat.contains("reason")) << beat.dump();
        } else if (beat.contains("reason")) {
            EXPECT_TRUE(known.count(beat.value("reason", std::string()))) << beat.dump();
        }
    }
    EXPECT_GE(on, 1u) << program.log();
}

}  // namespace
