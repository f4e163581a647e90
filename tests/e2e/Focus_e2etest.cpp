// The keyboard alone on a desktop with a window manager: Escape and Return run the button they should, the
// focus stays on what failed and starts on the field to fill, Tab stops on controls only, the focus a dialog
// opened by a key starts with is drawn, Return in the schedule's time field adds the time, wherever the program
// puts the focus it rests on a control that shows (with its ring after a key, without after a click), and a right
// click on the icon in an XEmbed tray opens one menu.
#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "tests/e2e/AlertForm.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/ChildProcesses.h"

namespace {

using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;
using testsupport::waitFor;

constexpr const char* termsCheckbox = "I'm 18 or over, and I agree to the Terms of Service and Privacy Policy.";
constexpr const char* proofPINField = "Enter your Vestagon PIN";
/// A ring drawn around a control, or along its label, covers at least this many pixels of its colour.
constexpr int ringDrawn = 40;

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

    /// The set-up from the terms to the account offer.
    void setUpToTheAccountOffer() {
        auto& p = *program;
        const auto& owner = p.owner();
        ASSERT_TRUE(p.press(termsCheckbox, 30, "check box") && p.press("Continue") &&
                    p.gone("check box", termsCheckbox))
            << p.failure();
        ASSERT_TRUE(p.press("Allow camera and start")) << p.failure();
        ASSERT_TRUE(p.type("Choose a Vestagon PIN", owner.pin) && p.type("Enter it again", owner.pin) &&
                    p.press("Yes, it's different"))
            << p.failure();
        ASSERT_TRUE(p.type("The answer", owner.answer) && p.type("The answer again", owner.answer) && p.press("Save"))
            << p.failure();
        ASSERT_TRUE(p.find("push button", "Continue") && p.press("Continue")) << p.failure();
        ASSERT_TRUE(p.find("push button", "Continue with email")) << p.failure();
    }

    /// A first run up to the end of the set-up, the vault's offer turned down.
    void startSetUp() {
        auto& p = *program;
        ASSERT_TRUE(p.start() && p.onboard()) << p.failure();
        ASSERT_TRUE(p.find("push button", "Set up my vault", 30) && p.press("Not now") &&
                    p.gone("push button", "Set up my vault"))
            << p.failure();
    }

    /// A first run up to the unlock history, opened with the owner's proof, which holds one unlock kept by an
    /// earlier run of that id; the owner uses the advanced view.
    void openTheHistoryOfOneUnlock(const std::string& id) {
        auto& p = *program;
        std::filesystem::create_directories(desktop.dataFolder());
        std::filesystem::create_directories(desktop.configFolder());
        std::ofstream(desktop.dataFolder() / "state.json") << e2e::oneResolvedUnlock(id);
        std::ofstream(desktop.configFolder() / "com.quorix.vestagon.json") << R"({"ui.viewMode": "advanced"})";
        ASSERT_NO_FATAL_FAILURE(startSetUp());
        const std::string unlocks = buttonStartingWith("Unlocks");
        ASSERT_TRUE(p.press(unlocks) && p.proveForHistory()) << p.failure();
    }

    /// The push button whose accessible name starts with `prefix`, as the program's tree names it.
    std::string buttonStartingWith(const std::string& prefix, double seconds = 20) const {
        std::string name;
        waitFor(
            [&] {
                std::istringstream lines(program->tree());
                for (std::string line; std::getline(lines, line);)
                    if (auto at = line.find("push button: " + prefix); at != std::string::npos) {
                        name = line.substr(at + 13);
                        return true;
                    }
                return false;
            },
            seconds);
        return name;
    }

    /// The screen's pixels in `area` (x, y, width, height) grown by `margin` on each side, once two grabs a moment
    /// apart agree: what the program drew after the last change it was given.
    QImage settledGrab(const std::array<int, 4>& area, int margin) {
        const auto [x, y, w, h] = area;
        const std::string file = (desktop.home() / "focus-grab.png").string();
        const std::string command = "/usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/e2e/x11_desktop.py grab " +
                                    std::to_string(x - margin) + " " + std::to_string(y - margin) + " " +
                                    std::to_string(w + 2 * margin) + " " + std::to_string(h + 2 * margin) + " " + file +
                                    " 2>&1";
        QImage last;
        QImage now;
        waitFor(
            [&] {
                last = std::exchange(now, QImage());
                desktop.run(command);
                now = QImage(QString::fromStdString(file));
                return !now.isNull() && now == last;
            },
            10);
        return now;
    }

    /// The owner's choices as the program keeps them: the dark appearance, in which the focus ring's light blue
    /// is no other colour the windows use, and the view mode.
    void chooseDarkAnd(const std::string& viewMode) {
        std::filesystem::create_directories(desktop.configFolder());
        std::ofstream(desktop.configFolder() / "com.quorix.vestagon.json")
            << R"({"appearance": "dark", "ui.viewMode": ")" << viewMode << R"("})";
    }

    /// startSetUp() in the dark and that view mode, with one unlock kept by an earlier run.
    void startSetUpWithOneUnlock(const std::string& viewMode) {
        std::filesystem::create_directories(desktop.dataFolder());
        std::ofstream(desktop.dataFolder() / "state.json")
            << e2e::oneResolvedUnlock("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
        chooseDarkAnd(viewMode);
        ASSERT_NO_FATAL_FAILURE(startSetUp());
    }

    /// Tab by Tab until the element has the focus; false when 40 Tabs did not bring it there.
    bool tabTo(const std::string& role, const std::string& name) {
        for (int i = 0; i < 40; ++i) {
            if (has(program->states(role, name, 2), "focused")) return true;
            const std::string before = program->focusedElement();
            if (!program->key("Tab")) return false;
            waitFor([&] { return program->focusedElement() != before; }, 5);
        }
        return focused(role, name, 1);
    }

    /// Waits until the keyboard focus rests on a control, and says which ("role: name"); the control must show.
    std::string expectFocusOnAShownControl() {
        static const std::set<std::string> controls = {"push button", "check box",   "toggle button", "radio button",
                                                       "text",        "spin button", "combo box",     "slider"};
        std::string at;
        const bool onControl = waitFor(
            [&] {
                at = program->focusedElement();
                return controls.count(at.substr(0, at.find(": "))) == 1;
            },
            10);
        EXPECT_TRUE(onControl) << "the focus is on " << at << "\n" << program->tree();
        if (!onControl) return at;
        const auto split = at.find(": ");
        const std::string states = program->states(at.substr(0, split), at.substr(split + 2), 2);
        EXPECT_TRUE(has(states, "showing") && has(states, "visible") && has(states, "focused")) << at << ": " << states;
        return at;
    }

    /// How many pixels around the element (as the accessibility bus places it, 6 px out) are the dark
    /// appearance's focus ring: none unless its ring is drawn.
    int ringPixels(const std::string& focusedElement) {
        const auto split = focusedElement.find(": ");
        const auto box = program->extents(focusedElement.substr(0, split), focusedElement.substr(split + 2), 2);
        EXPECT_TRUE(box) << focusedElement;
        if (!box) return 0;
        const QImage grab = settledGrab(*box, 6);
        int ring = 0;
        for (int y = 0; y < grab.height(); ++y)
            for (int x = 0; x < grab.width(); ++x) {
                const QColor c = grab.pixelColor(x, y);
                ring += std::abs(c.red() - 0x6E) < 24 && std::abs(c.green() - 0x9A) < 24 &&
                        std::abs(c.blue() - 0xFF) < 24;
            }
        return ring;
    }

    /// The dashboard's "That was me…", by Space or by a click, asks for the owner's proof in the Unlocks pane,
    /// which replaces the dashboard and the button with it: after the proof the focus is on the pane's own
    /// "That was me…", drawn only when the last input was a key.
    void proveFromTheDashboardsThatWasMe(bool byKey) {
        auto& p = *program;
        ASSERT_NO_FATAL_FAILURE(startSetUpWithOneUnlock("advanced"));
        const std::string wasMe = "That was me…";
        ASSERT_TRUE(p.find("push button", wasMe)) << p.failure();
        if (byKey) {
            ASSERT_TRUE(tabTo("push button", wasMe) && p.key("space")) << p.tree();
        } else {
            if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed (/usr/bin/xdotool)";
            const auto box = p.extents("push button", wasMe);
            ASSERT_TRUE(box) << p.tree();
            const std::string x = std::to_string((*box)[0] + (*box)[2] / 2);
            const std::string y = std::to_string((*box)[1] + (*box)[3] / 2);
            desktop.run("/usr/bin/xdotool mousemove " + x + " " + y + " click 1 2>&1");
        }
        ASSERT_TRUE(p.proveForHistory()) << p.failure();
        const std::string at = expectFocusOnAShownControl();
        EXPECT_EQ(at, "push button: " + wasMe);
        if (byKey)
            EXPECT_GE(ringPixels(at), ringDrawn) << "no ring on " << at;
        else
            EXPECT_EQ(ringPixels(at), 0) << "a ring after a click on " << at;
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

TEST_F(FocusTest, ReturnPressesTheFocusedPlainButtonAndNeverADestructiveOne) {
    auto& p = *program;
    const std::string id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    ASSERT_NO_FATAL_FAILURE(openTheHistoryOfOneUnlock(id));
    ASSERT_TRUE(p.press("That was me…")) << p.failure();
    const std::string destroy = "Yes, delete these photos";
    ASSERT_TRUE(p.find("push button", destroy)) << p.failure();
    ASSERT_TRUE(focused("push button", "Cancel")) << p.tree();

    // On the destructive button, Return does nothing: the dialog stays, and the focus with it.
    ASSERT_TRUE(p.key("Tab")) << p.failure();
    ASSERT_TRUE(focused("push button", destroy)) << p.tree();
    ASSERT_TRUE(p.key("Return")) << p.failure();
    // Back on the way out, Return presses it: the dialog closes, and the unlock is still there.
    ASSERT_TRUE(p.key("Tab")) << p.failure();
    ASSERT_TRUE(focused("push button", "Cancel")) << "the dialog went with the first Return:\n" << p.tree();
    ASSERT_TRUE(p.key("Return")) << p.failure();
    EXPECT_TRUE(p.gone("push button", destroy, 10)) << "Return on the focused Cancel did nothing\n" << p.failure();
    EXPECT_TRUE(p.find("push button", "That was me…", 5)) << p.failure();
    auto state = p.state();
    ASSERT_TRUE(state);
    EXPECT_FALSE(e2e::unlockIn(*state, id).is_null()) << state->dump();
}

TEST_F(FocusTest, TabStopsOnlyOnControlsAndTheFocusInADialogOpenedBySpaceShows) {
    auto& p = *program;
    const std::string id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    ASSERT_NO_FATAL_FAILURE(openTheHistoryOfOneUnlock(id));
    const std::string wasMe = "push button: That was me…";
    ASSERT_TRUE(p.find("push button", "That was me…")) << p.failure();

    // Tab by Tab to "That was me…": each stop is a control, none a scroll view or a canvas that draws nothing.
    const std::set<std::string> controls = {"push button", "check box",     "toggle button", "radio button",
                                            "text",        "password text", "spin button",   "combo box",
                                            "slider",      "menu item"};
    std::vector<std::string> stops;
    for (int i = 0; i < 40 && (stops.empty() || stops.back() != wasMe); ++i) {
        ASSERT_TRUE(p.key("Tab")) << p.failure();
        std::string now;
        waitFor(
            [&] {
                now = p.focusedElement();
                return stops.empty() || now != stops.back();
            },
            5);
        stops.push_back(now);
    }
    std::string all;
    for (const auto& stop : stops) all += "  " + stop + "\n";
    ASSERT_EQ(stops.back(), wasMe) << all;
    RecordProperty("tabs_to_that_was_me", static_cast<int>(stops.size()));
    for (const auto& stop : stops)
        EXPECT_EQ(controls.count(stop.substr(0, stop.find(": "))), 1U) << stop << "\n" << all;

    // Space opens "Was this you?" with the focus on its way out, drawn: it goes from there with the next Tab.
    ASSERT_TRUE(p.key("space")) << p.failure();
    const std::string destroy = "Yes, delete these photos";
    ASSERT_TRUE(p.find("push button", destroy)) << p.failure();
    ASSERT_TRUE(focused("push button", "Cancel")) << p.tree();
    const auto cancel = p.extents("push button", "Cancel");
    const auto other = p.extents("push button", destroy);
    ASSERT_TRUE(cancel && other) << p.tree();
    constexpr int margin = 6;
    const QImage shown = settledGrab(*cancel, margin);
    ASSERT_TRUE(p.key("Tab") && focused("push button", destroy)) << p.tree();
    const QImage gone = settledGrab(*cancel, margin);
    ASSERT_FALSE(shown.isNull() || gone.isNull() || shown.size() != gone.size());
    int changed = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            // Pixels near the button that now has the focus may show its ring: left out.
            const int sx = (*cancel)[0] - margin + x, sy = (*cancel)[1] - margin + y;
            if (sx >= (*other)[0] - margin && sx < (*other)[0] + (*other)[2] + margin && sy >= (*other)[1] - margin &&
                sy < (*other)[1] + (*other)[3] + margin)
                continue;
            const QColor a = shown.pixelColor(x, y), b = gone.pixelColor(x, y);
            changed += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) >
                       60;
        }
    EXPECT_GT(changed, 20) << "no focus drawn on Cancel";
}

TEST_F(FocusTest, AFailedSignInLeavesTheFocusOnTheButtonThatAskedForTheLink) {
    auto& p = *program;
    desktop.service().script("POST", "/api/verify-start", {.status = 500, .body = R"({"error":"unavailable"})"});
    ASSERT_TRUE(p.start()) << p.failure();
    ASSERT_NO_FATAL_FAILURE(setUpToTheAccountOffer());
    ASSERT_TRUE(p.press("Continue with email") && p.type("name@example.com", p.owner().email)) << p.failure();
    ASSERT_TRUE(focused("field", "name@example.com")) << p.tree();
    const std::string send = "Email me a sign-in link";
    ASSERT_TRUE(p.key("Tab") && focused("push button", send)) << p.tree();

    ASSERT_TRUE(p.key("space")) << p.failure();
    ASSERT_TRUE(waitFor([&] { return desktop.service().answeredCount("/api/verify-start", 500) == 1; }, 20)) << p.log();
    // Once the button takes presses again, it has the focus, not "Not now".
    ASSERT_TRUE(waitFor([&] { return has(p.states("push button", send, 2), "enabled"); }, 20)) << p.tree();
    EXPECT_TRUE(focused("push button", send)) << "on Not now: " << p.states("push button", "Not now", 2);
}

TEST_F(FocusTest, AFailedBrowserStartLeavesTheFocusOnSetUpMyVault) {
    // A browser the desktop names but cannot start; the desktop registers no other.
    testsupport::ScopedEnv browser("BROWSER", (desktop.home() / "no-such-browser").string());
    auto& p = *program;
    ASSERT_TRUE(p.start() && p.onboard()) << p.failure();
    const std::string setUp = "Set up my vault";
    ASSERT_TRUE(p.find("push button", setUp, 30)) << p.failure();
    ASSERT_TRUE(focused("push button", setUp)) << p.tree();

    ASSERT_TRUE(p.key("space")) << p.failure();
    ASSERT_TRUE(desktop.service().waitForRequests("/api/vault/setup-link", 1, std::chrono::seconds(20))) << p.log();
    ASSERT_TRUE(p.find("label", "Couldn't open your browser. Try again.", 20)) << p.failure();
    ASSERT_TRUE(waitFor([&] { return has(p.states("push button", setUp, 2), "enabled"); }, 20)) << p.tree();
    EXPECT_TRUE(focused("push button", setUp)) << "on Not now: " << p.states("push button", "Not now", 2);
}

TEST_F(FocusTest, TheScheduleSheetStartsOnItsTimeFieldWhereReturnAddsTheTime) {
    auto& p = *program;
    ASSERT_NO_FATAL_FAILURE(startSetUp());
    ASSERT_TRUE(p.trayClick("Settings…")) << p.failure();
    const std::string schedule = buttonStartingWith("Schedule");
    ASSERT_FALSE(schedule.empty()) << p.tree();
    ASSERT_TRUE(p.press(schedule)) << p.failure();
    ASSERT_TRUE(p.find("spin button", "Time")) << p.failure();
    EXPECT_TRUE(focused("spin button", "Time")) << p.tree();
    // Return there adds the time, as Add does.
    ASSERT_TRUE(p.find("label", "No times yet.")) << p.failure();
    ASSERT_TRUE(p.key("Return")) << p.failure();
    EXPECT_TRUE(p.gone("label", "No times yet.", 10)) << "Return in the time field added nothing\n" << p.failure();
}

TEST_F(FocusTest, AfterTheProofInTheUnlocksPaneTheFocusIsBackOnTheButtonThatAskedForIt) {
    auto& p = *program;
    std::filesystem::create_directories(desktop.configFolder());
    std::ofstream(desktop.configFolder() / "com.quorix.vestagon.json") << R"({"ui.viewMode": "advanced"})";
    ASSERT_NO_FATAL_FAILURE(startSetUp());
    // To the pane's button by Tab, and Space on it.
    const std::string unlocks = buttonStartingWith("Unlocks");
    ASSERT_FALSE(unlocks.empty()) << p.tree();
    for (int i = 0; i < 20 && !has(p.states("push button", unlocks, 2), "focused"); ++i) ASSERT_TRUE(p.key("Tab"));
    ASSERT_TRUE(focused("push button", unlocks)) << p.tree();
    ASSERT_TRUE(p.key("space")) << p.failure();
    ASSERT_TRUE(p.proveForHistory()) << p.failure();
    EXPECT_TRUE(focused("push button", unlocks))
        << "on the view switch: " << p.states("push button", "Advanced", 2) << "\n"
        << p.tree();
}

TEST_F(FocusTest, EachSheetOfSwitchesStartsOnDoneWhereReturnClosesIt) {
    auto& p = *program;
    chooseDarkAnd("simple");
    ASSERT_NO_FATAL_FAILURE(startSetUp());
    ASSERT_TRUE(p.trayClick("Settings…")) << p.failure();
    for (const std::string row : {"Email alerts", "If Vestagon is silenced", "Video and location", "Alarm"}) {
        SCOPED_TRACE(row);
        // Opened by the keyboard: to its row by Tab, then Space.
        const std::string button = buttonStartingWith(row);
        ASSERT_FALSE(button.empty()) << p.tree();
        ASSERT_TRUE(tabTo("push button", button) && p.key("space")) << p.tree();
        ASSERT_TRUE(p.find("push button", "Done")) << p.failure();
        const std::string at = expectFocusOnAShownControl();
        EXPECT_EQ(at, "push button: Done");
        EXPECT_GE(ringPixels(at), ringDrawn) << "no ring on " << at;
        ASSERT_TRUE(p.key("Return")) << p.failure();
        EXPECT_TRUE(p.gone("push button", "Done", 10)) << "Return left the sheet open\n" << p.failure();
    }
}

TEST_F(FocusTest, TheAdvancedWindowAfterTheSetUpHasItsFocusOnAControl) {
    auto& p = *program;
    chooseDarkAnd("advanced");
    ASSERT_TRUE(p.start() && p.onboard()) << p.failure();
    // The last word of the set-up, by the keyboard: "Not now" to the vault's offer, which then goes.
    ASSERT_TRUE(p.find("push button", "Set up my vault", 30)) << p.failure();
    ASSERT_TRUE(tabTo("push button", "Not now") && p.key("space")) << p.tree();
    ASSERT_TRUE(p.gone("push button", "Set up my vault")) << p.failure();
    ASSERT_TRUE(p.windowActive()) << p.failure();
    const std::string at = expectFocusOnAShownControl();
    EXPECT_GE(ringPixels(at), ringDrawn) << "no ring on " << at;
}

TEST_F(FocusTest, AfterTheProofInTheHistoryWindowOpenedBySpaceTheFocusIsOnItsFirstUnlock) {
    auto& p = *program;
    ASSERT_NO_FATAL_FAILURE(startSetUpWithOneUnlock("simple"));
    ASSERT_TRUE(p.trayClick("Settings…")) << p.failure();
    const std::string row = buttonStartingWith("1 unconfirmed unlock");
    ASSERT_FALSE(row.empty()) << p.tree();
    ASSERT_TRUE(tabTo("push button", row) && p.key("space")) << p.tree();
    ASSERT_TRUE(p.proveForHistory()) << p.failure();
    const std::string at = expectFocusOnAShownControl();
    EXPECT_NE(at.find("push button: "), std::string::npos) << at;
    EXPECT_EQ(at.find("Delete all"), std::string::npos) << at;
    EXPECT_GE(ringPixels(at), ringDrawn) << "no ring on " << at;
}

TEST_F(FocusTest, AfterTheProofThatWasMeOnTheDashboardAskedForTheFocusIsOnThatWasMeInTheUnlocksPane) {
    ASSERT_NO_FATAL_FAILURE(proveFromTheDashboardsThatWasMe(true));
}

TEST_F(FocusTest, AfterTheProofAClickOnThatWasMeAskedForTheFocusIsOnThatWasMeInTheUnlocksPaneWithoutItsRing) {
    ASSERT_NO_FATAL_FAILURE(proveFromTheDashboardsThatWasMe(false));
}

TEST_F(FocusTest, TheAccountPaneOpenedBySpaceStartsOnItsFirstControlAndTypingRenamesNothing) {
    auto& p = *program;
    chooseDarkAnd("advanced");
    ASSERT_NO_FATAL_FAILURE(startSetUp());
    const std::string account = buttonStartingWith("Account");
    ASSERT_FALSE(account.empty()) << p.tree();
    ASSERT_TRUE(tabTo("push button", account) && p.key("space")) << p.tree();
    const std::string nameField = "This computer's name";
    ASSERT_TRUE(p.find("label", nameField)) << p.failure();
    const std::string at = expectFocusOnAShownControl();
    EXPECT_EQ(at, "push button: Open web vault");
    EXPECT_GE(ringPixels(at), ringDrawn) << "no ring on " << at;
    // A letter typed next goes into no field.
    std::string field;
    {
        std::istringstream lines(p.tree());
        for (std::string line; std::getline(lines, line);)
            if (auto where = line.find("text: "); where != std::string::npos && field.empty())
                field = line.substr(where + 6);
    }
    const auto before = p.text("field", field, 2);
    ASSERT_TRUE(p.key("x")) << p.failure();
    EXPECT_EQ(p.text("field", field, 2), before) << "typed into " << field;
}

/// The desktop's status area as an XEmbed tray: the status notifier watcher says no host is there, so that
/// toolkits dock their icons into the tray window instead.
class XEmbedTrayTest : public FocusTest {
protected:
    void SetUp() override {
        FocusTest::SetUp();
        if (IsSkipped()) return;
        const std::string watcher =
            "dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher "
            "/StatusNotifierWatcher org.freedesktop.DBus.Properties.Set "
            "string:org.kde.StatusNotifierWatcher string:IsStatusNotifierHostRegistered "
            "variant:boolean:false >/dev/null 2>&1";
        ASSERT_EQ(std::system(watcher.c_str()), 0) << "the watcher kept its host";
        const auto ready = desktop.home() / "tray-ready";
        tray.spawn({"/usr/bin/python3", VESTAGON_SOURCE_DIR "/tests/e2e/xembed_tray.py", "run", ready.string()},
                   desktop.home() / "tray.log");
        ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(ready); }, 10))
            << testsupport::readText(desktop.home() / "tray.log");
    }

    std::string trayCommand(const std::string& command) const {
        return desktop.run("/usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/e2e/xembed_tray.py " + command + " 2>&1");
    }

    testsupport::ChildProcesses tray;  // ends before the desktop
};

TEST_F(XEmbedTrayTest, ARightClickOnTheIconOpensOneMenuThatOneEscapeCloses) {
    auto& p = *program;
    ASSERT_TRUE(p.startUntil([&] { return !trayCommand("icons").empty(); })) << p.failure();
    // The menu's first item, as the open menu reads over the accessibility bus.
    ASSERT_EQ(trayCommand("click 3"), "clicked\n");
    std::string first;
    ASSERT_TRUE(waitFor(
        [&] {
            std::istringstream lines(p.tree());
            for (std::string line; std::getline(lines, line);)
                if (auto at = line.find("menu item: "); at != std::string::npos) {
                    first = line.substr(at + 11);
                    return true;
                }
            return false;
        },
        10))
        << p.tree();
    // Both menus open on the same turn of the program's loop: once one shows, the other would have.
    EXPECT_EQ(p.count("menu item", first), 1U) << p.tree();

    ASSERT_TRUE(p.key("Escape")) << p.failure();
    EXPECT_TRUE(p.gone("menu item", first, 10)) << "a menu stayed open:\n" << p.failure();
}

}  // namespace
