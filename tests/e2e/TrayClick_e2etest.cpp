// A tray click that crosses a change of the menu: the status area read the menu before an unlock, and the
// click reaches the program once the unlock has changed the menu. The item, still offered, does what it said.
// And the menu a left click opens, which shows the change while it stays open.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/e2e/GuardedProgram.h"

namespace {

using testsupport::GuardedProgram;
using testsupport::waitFor;

TEST(TrayClickScenario, AClickReadBeforeAnUnlockChangedTheMenuOpensTheFullWindow) {
    testsupport::PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    GuardedProgram program(desktop);
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    // The full window (the one with the sidebar) is open after the set-up: every window is closed first.
    auto x11 = [&](const std::string& command) {
        return desktop.run("/usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/e2e/x11_desktop.py " + command);
    };
    std::istringstream shown(x11("windows"));
    for (std::string line; std::getline(shown, line);) (void)x11("close " + line.substr(0, line.find(' ')));
    ASSERT_TRUE(program.gone("push button", "Dashboard")) << program.failure();

    // The menu read, then an unlock taken (its capture began) and the menu changed for it: the click comes now.
    ASSERT_TRUE(program.trayClick(
        "Open full window…",
        [&] {
            return program.unlockAnew() &&
                   waitFor([&] { return program.trayLabels().find("Unconfirmed unlocks (") != std::string::npos; }, 30);
        }))
        << program.failure() << program.trayLabels();
    EXPECT_TRUE(program.find("push button", "Dashboard")) << program.failure();
}

TEST(TrayClickScenario, TheMenuALeftClickOpenedTakesTheNewCountWhileItIsOpen) {
    testsupport::PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    GuardedProgram program(desktop);
    ASSERT_TRUE(program.startGuarded()) << program.failure();
    ASSERT_TRUE(program.unlockAnew()) << program.failure();
    ASSERT_TRUE(waitFor([&] { return program.trayLabels().find("Unconfirmed unlocks (1)…") != std::string::npos; }, 30))
        << program.trayLabels();

    ASSERT_TRUE(program.trayActivate()) << program.failure();
    ASSERT_TRUE(program.find("menu item", "Unconfirmed unlocks (1)…", 10)) << program.failure();
    ASSERT_TRUE(program.unlockAnew()) << program.failure();
    EXPECT_TRUE(program.find("menu item", "Unconfirmed unlocks (2)…", 30)) << program.failure() << program.trayLabels();
    EXPECT_TRUE(program.gone("menu item", "Unconfirmed unlocks (1)…", 10)) << program.failure();
}

}  // namespace
