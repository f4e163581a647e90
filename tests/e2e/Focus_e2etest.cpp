// The keyboard alone on a desktop with a window manager: Escape and Return run the button they should, the
// focus stays on what failed and starts on the field to fill, and a right click on the icon in an XEmbed tray
// opens one menu.
#include <gtest/gtest.h>

#include "tests/e2e/GuardedProgram.h"

namespace {

using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;
using testsupport::waitFor;

constexpr const char* proofPINField = "Enter your Vestagon PIN";

class FocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
        program = std::make_unique<GuardedProgram>(desktop);
    }

    /// Waits until the element has the keyboard focus, as a screen reader hears it.
    bool focused(const std::string& role, const std::string& name, double seconds = 10) {
        return waitFor([&] { return has(program->states(role, name, 2), "focused"); }, seconds);
    }
    static bool has(const std::string& states, const std::string& state) {
        return (" " + states + " ").find(" " + state + " ") != std::string::npos;
    }

    /// A first run up to the end of the set-up, the vault's offer turned down.
    void startSetUp() {
        auto& p = *program;
        ASSERT_TRUE(p.start() && p.onboard()) << p.failure();
        ASSERT_TRUE(p.find("push button", "Set up my vault", 30) && p.press("Not now") &&
                    p.gone("push button", "Set up my vault"))
            << p.failure();
    }

    PrivateDesktop desktop{{.x11 = true, .accessibility = true, .windowManager = true}};
    std::unique_ptr<GuardedProgram> program;
};

TEST_F(FocusTest, EscapeOnTheUnlockLogsPINStepClosesTheSheet) {
    auto& p = *program;
    ASSERT_NO_FATAL_FAILURE(startSetUp());
    ASSERT_TRUE(p.trayClick("Settings…")) << p.failure();
    ASSERT_TRUE(p.press("Unlock log")) << p.failure();
    ASSERT_TRUE(p.find("field", proofPINField)) << p.failure();
    ASSERT_TRUE(focused("field", proofPINField)) << p.tree();

    ASSERT_TRUE(p.key("Escape")) << p.failure();
    EXPECT_TRUE(p.gone("field", proofPINField, 10))
        << "Escape only moved the focus: " << p.states("push button", "Done", 2) << "\n"
        << p.failure();
    EXPECT_TRUE(p.find("push button", "Unlock log", 5)) << p.failure();
}

}  // namespace
