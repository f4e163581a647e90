// The keyboard and the screen reader on a desktop with a window manager: the focus starts where the hand goes
// next at every step of the set-up and in a dialog, Return on "Was this you?" deletes nothing, a press in the
// guarded window right after a second unlock is for that unlock, the tray's open menu can be read over the
// accessibility bus, and Escape declines the vault offer.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/e2e/AlertForm.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/CameraStandIn.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::CameraStandIn;
using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;
using testsupport::waitFor;

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
        program = std::make_unique<GuardedProgram>(desktop);
    }

    /// Waits until the element has the keyboard focus, as a screen reader hears it.
    bool focused(const std::string& role, const std::string& name, double seconds = 10) {
        return waitFor(
            [&] { return (" " + program->states(role, name, 2) + " ").find(" focused ") != std::string::npos; },
            seconds);
    }
    std::string states(const std::string& role, const std::string& name) { return program->states(role, name, 2); }

    std::string x11(const std::string& command) const {
        return desktop.run("/usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/e2e/x11_desktop.py " + command + " 2>&1");
    }
    /// Closes the top-level windows of that title, as their close buttons would.
    void closeWindows(const std::string& title) {
        const std::string windows = x11("windows");
        const std::regex line("([0-9]+) [0-9]+x[0-9]+ (.*)");
        for (auto it = std::sregex_iterator(windows.begin(), windows.end(), line); it != std::sregex_iterator(); ++it)
            if ((*it)[2] == title) x11("close " + (*it)[1].str());
    }

    PrivateDesktop desktop{{.x11 = true, .accessibility = true, .windowManager = true}};
    std::unique_ptr<GuardedProgram> program;
};

constexpr const char* termsCheckbox = "I'm 18 or over, and I agree to the Terms of Service and Privacy Policy.";

TEST_F(KeyboardTest, EachStepOfTheSetUpStartsWithTheFocusOnTheFieldToFillOrTheButtonThatGoesOn) {
    auto& p = *program;
    const auto owner = p.owner();
    ASSERT_TRUE(p.start()) << p.failure();
    // The terms: once ticked, Continue goes on.
    ASSERT_TRUE(p.press(termsCheckbox, 30, "check box")) << p.failure();
    EXPECT_TRUE(focused("push button", "Continue")) << states("push button", "Continue");
    ASSERT_TRUE(p.press("Continue") && p.gone("check box", termsCheckbox)) << p.failure();
    EXPECT_TRUE(focused("push button", "Allow camera and start")) << p.tree();
    ASSERT_TRUE(p.press("Allow camera and start")) << p.failure();
    // The PIN, twice: each field in turn.
    EXPECT_TRUE(focused("field", "Choose a Vestagon PIN")) << p.tree();
    ASSERT_TRUE(p.type("Choose a Vestagon PIN", owner.pin)) << p.failure();
    EXPECT_TRUE(focused("field", "Enter it again")) << p.tree();
    ASSERT_TRUE(p.type("Enter it again", owner.pin)) << p.failure();
    EXPECT_TRUE(focused("push button", "Yes, it's different")) << p.tree();
    ASSERT_TRUE(p.press("Yes, it's different")) << p.failure();
    // The secret answer.
    EXPECT_TRUE(focused("field", "The answer")) << p.tree();
    ASSERT_TRUE(p.type("The answer", owner.answer) && p.type("The answer again", owner.answer) && p.press("Save"))
        << p.failure();
    // No fingerprint reader: Continue.
    ASSERT_TRUE(p.find("push button", "Continue")) << p.failure();
    EXPECT_TRUE(focused("push button", "Continue")) << p.tree();
    ASSERT_TRUE(p.press("Continue")) << p.failure();
    // The account offer: its first way in, not "Not now"; by e-mail, then the e-mail field.
    ASSERT_TRUE(p.find("push button", "Continue with email")) << p.failure();
    EXPECT_TRUE(focused("push button", "Continue with email")) << p.tree();
    ASSERT_TRUE(p.press("Continue with email")) << p.failure();
    EXPECT_TRUE(focused("field", "name@example.com")) << p.tree();
    EXPECT_EQ(states("push button", "Not now").find("focused"), std::string::npos);
}

TEST_F(KeyboardTest, ReturnOnTheOpenWasThisYouDialogDeletesNothing) {
    auto& p = *program;
    // One kept unlock, from an earlier run; the owner uses the advanced view.
    const std::string id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    std::filesystem::create_directories(desktop.dataFolder());
    std::filesystem::create_directories(desktop.configFolder());
    std::ofstream(desktop.dataFolder() / "state.json") << e2e::oneResolvedUnlock(id);
    std::ofstream(desktop.configFolder() / "com.quorix.vestagon.json") << R"({"ui.viewMode": "advanced"})";
    ASSERT_TRUE(p.start() && p.onboard()) << p.failure();
    waitFor([&] { return x11("windows").find("Web vault") != std::string::npos; }, 10);
    closeWindows("Web vault");
    // The pane's button reads its count of unlocks after its name.
    std::string unlocks;
    waitFor(
        [&] {
            std::istringstream lines(p.tree());
            for (std::string line; std::getline(lines, line);)
                if (auto at = line.find("push button: Unlocks"); at != std::string::npos)
                    unlocks = line.substr(at + 13);
            return !unlocks.empty();
        },
        20);
    ASSERT_TRUE(p.press(unlocks) && p.proveForHistory()) << p.failure();
    ASSERT_TRUE(p.press("That was me…")) << p.failure();
    ASSERT_TRUE(p.find("push button", "Yes, delete these photos")) << p.failure();

    // The way out has the focus, never the destructive button; Return deletes nothing, and Escape after it
    // (which closes the dialog, should Return have left it) neither.
    EXPECT_TRUE(focused("push button", "Cancel")) << p.tree();
    EXPECT_EQ(states("push button", "Yes, delete these photos").find("focused"), std::string::npos);
    ASSERT_TRUE(p.key("Return") && p.key("Escape")) << p.failure();
    // The dialog gone, the program has handled both keys; the guard turned on after them is saved with
    // whatever they did.
    EXPECT_TRUE(p.gone("push button", "Yes, delete these photos", 10)) << p.failure();
    ASSERT_TRUE(p.turnOn()) << p.failure();
    EXPECT_FALSE(e2e::unlockIn(p.state().value_or(nullptr), id).is_null()) << p.state().value_or(nullptr).dump();
}

TEST_F(KeyboardTest, APressRightAfterASecondUnlockGoesToTheUnlockOnTheScreen) {
    CameraStandIn camera{desktop.home()};
    if (auto why = CameraStandIn::missing()) GTEST_SKIP() << *why;
    auto& p = *program;
    auto& service = desktop.service();
    p.useCamera(camera);
    ASSERT_TRUE(p.startGuarded()) << p.failure();
    // The first unlock: its guarded window opens once its burst is over.
    ASSERT_TRUE(p.unlockAnew()) << p.failure();
    ASSERT_TRUE(p.find("push button", "Owner? Enter Vestagon PIN", 30)) << p.failure();
    // The camera shows only dark frames through the second unlock's burst, which then runs to its limit. It
    // reads that at its next stream's start: once the first unlock's clip is over, and its stream.
    camera.set({.darkFor = 12});
    ASSERT_TRUE(p.capturesOver()) << p.failure();
    ASSERT_TRUE(waitFor([&] { return !camera.streaming(); }, 10)) << camera.log();

    // The second, which the program takes as an unlock of its own (unlockAnew() waits until it would), and the
    // press as soon as the program has it in hand: while its burst runs, so before the window is handed it.
    ASSERT_TRUE(p.unlockAnew()) << p.failure();
    const auto taken = Clock::now();
    ASSERT_TRUE(p.press("Owner? Enter Vestagon PIN", 5)) << p.failure();
    const double pressedAfter = std::chrono::duration<double>(Clock::now() - taken).count();
    RecordProperty("press_after_unlock_ms", static_cast<int>(pressedAfter * 1000));
    ASSERT_TRUE(p.bursting()) << "the burst was over when the press came, " << pressedAfter << " s after the unlock";
    ASSERT_TRUE(p.find("field", "Enter your Vestagon PIN", 10)) << p.failure();

    // Both unlocks are kept, the second first.
    ASSERT_TRUE(service.waitForRequests("/api/watch/pending", 2, std::chrono::seconds(20))) << p.log();
    const auto pending = service.requests("/api/watch/pending");
    const std::string first = e2e::jsonBody(pending[0]).value("eventId", "");
    const std::string second = e2e::jsonBody(pending[1]).value("eventId", "");
    ASSERT_TRUE(p.waitForState(
        [&](const platform::Json& s) {
            const auto events = s.value("events", platform::Json::array());
            return events.size() == 2 && events[0].value("id", "") == e2e::upper(second) &&
                   events[1].value("id", "") == e2e::upper(first);
        },
        20))
        << p.state().value_or(nullptr).dump();

    // The PIN face is the second unlock's: it outlives the end of that unlock's burst, when the window is handed
    // the unlock, and the proof made on it confirms that unlock. With no wrong try and no alert, a confirmed
    // unlock is not kept; the first, which the second ended unproved, is kept and reported.
    ASSERT_TRUE(p.burstsOver()) << p.failure();
    ASSERT_TRUE(p.proveOnPINFace()) << "the press was lost " << pressedAfter << " s after the unlock:\n" << p.failure();
    EXPECT_TRUE(p.waitForState([&](const platform::Json& s) { return e2e::unlockIn(s, second).is_null(); }, 10))
        << p.state().value_or(nullptr).dump();
    EXPECT_TRUE(p.waitForState(
        [&](const platform::Json& s) {
            const auto kept = e2e::unlockIn(s, first);
            return kept.is_object() && kept.value("resolved", false) && kept.value("alert", "none") != "none";
        },
        30))
        << p.state().value_or(nullptr).dump();
}

TEST_F(KeyboardTest, TheTraysOpenMenuAndItsItemsCanBeReadOverTheAccessibilityBus) {
    auto& p = *program;
    ASSERT_TRUE(p.start()) << p.failure();
    // The menu's first label, as the status area reads it (without its "(disabled)" note).
    std::string first = p.trayMenu().substr(0, p.trayMenu().find('\n'));
    if (first.ends_with(" (disabled)")) first.resize(first.size() - 11);
    ASSERT_FALSE(first.empty());
    // A left click, then a status area's right click that asks the item for its menu.
    for (const bool left : {true, false}) {
        SCOPED_TRACE(left ? "left click" : "right click");
        ASSERT_TRUE(left ? p.trayActivate() : p.trayContextMenu()) << p.failure();
        EXPECT_TRUE(p.find("menu item", first, 10)) << p.failure();
        ASSERT_TRUE(p.key("Escape"));
        EXPECT_TRUE(p.gone("menu item", first, 10)) << p.failure();
    }
}

TEST_F(KeyboardTest, EscapeInTheVaultOfferIsNotNow) {
    auto& p = *program;
    ASSERT_TRUE(p.start() && p.onboard()) << p.failure();
    // The offer that follows the sign-in, once it has the keyboard.
    ASSERT_TRUE(p.find("push button", "Set up my vault", 30)) << p.failure();
    ASSERT_TRUE(
        waitFor([&] { return (" " + states("frame", "Web vault") + " ").find(" active ") != std::string::npos; }, 10))
        << states("frame", "Web vault");
    ASSERT_TRUE(p.key("Escape")) << p.failure();
    EXPECT_TRUE(p.gone("frame", "Web vault", 10)) << p.failure();
    EXPECT_TRUE(p.gone("push button", "Set up my vault", 1)) << p.failure();
}

}  // namespace
