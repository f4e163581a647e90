// What the owner reaches in the running program, each observed by its effect: every tray item (a window by
// its title or its content, the browser the desktop would start recorded through $BROWSER, the quit), the
// vault offer after a sign-in, What's New as this build words it, the answer to an update check on a
// desktop without a notification server (and what a copy run from its build folder says of its updates and
// of starting at login), the wrong-PIN sentence on a desktop without a camera, the links
// the widget sends, and the widget host itself on the program's bus: it shows what the guard does.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>

#include "platform/foundation/Files.h"
#include "tests/e2e/GuardedProgram.h"

namespace {

using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;
using testsupport::readText;
using testsupport::waitFor;

/// The program's tree shows a window of that title (Qt names a top-level window after its title).
bool showsWindow(const std::string& tree, const std::string& title) {
    const std::regex window("(^|\n) *(frame|window|dialog|filler): " +
                            std::regex_replace(title, std::regex(R"([.?*+()\[\]|^$\\])"), R"(\$&)") + "\n");
    return std::regex_search(tree, window);
}

bool treeSays(GuardedProgram& program, const std::string& text, double seconds) {
    return waitFor([&] { return program.tree().find(": " + text + "\n") != std::string::npos; }, seconds);
}

/// The texts a window paints are on the accessibility bus (as labels) in this build.
bool textsAreLabels(GuardedProgram& program) { return program.tree().find("label: ") != std::string::npos; }

/// A program that only writes down what it was asked to open, to `<name>.txt`.
std::filesystem::path recorder(const PrivateDesktop& desktop, const std::string& name) {
    auto script = desktop.home() / (name + ".sh");
    std::ofstream(script) << "#!/bin/sh\necho \"$@\" >> '" << (desktop.home() / (name + ".txt")).string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
}

/// The desktop's mail program for mailto links (through GIO), a recorder.
void installMailRecorder(const PrivateDesktop& desktop) {
    auto applications = desktop.home() / "data" / "applications";
    std::filesystem::create_directories(applications);
    std::ofstream(applications / "mail-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Mail\nExec=" << recorder(desktop, "mail").string()
        << " %u\nMimeType=x-scheme-handler/mailto;\n";
    std::ofstream(desktop.home() / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/mailto=mail-recorder.desktop\n";
}

/// The Info file the program reads, with another version: What's New has a sheet for 1.2.
void runAsVersion(const PrivateDesktop& desktop, const std::string& version) {
    auto text = std::regex_replace(readText(desktop.infoFile()), std::regex(R"("CFBundleShortVersionString": "[^"]*")"),
                                   "\"CFBundleShortVersionString\": \"" + version + "\"");
    ASSERT_TRUE(platform::writeFileAtomically(desktop.infoFile(), std::string_view(text)));
}

TEST(ReachScenario, EveryTrayItemHasItsEffectAndTheWordsAreThisComputersOwn) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    testsupport::ScopedEnv browser("BROWSER", recorder(desktop, "browser").string());
    installMailRecorder(desktop);
    runAsVersion(desktop, "1.2");
    GuardedProgram program(desktop);
    ASSERT_TRUE(program.start()) << program.failure();
    ASSERT_TRUE(program.onboard()) << program.failure();

    // Signed in without a vault: the offer is made once the sign-in completed.
    ASSERT_TRUE(program.find("push button", "Set up my vault", 30)) << program.failure();
    EXPECT_TRUE(showsWindow(program.tree(), "Web vault")) << program.tree();
    ASSERT_TRUE(program.press("Not now")) << program.failure();
    ASSERT_TRUE(program.gone("push button", "Set up my vault")) << program.failure();

    // The web vault opens in the browser, at the service's vault page.
    ASSERT_TRUE(program.trayClick("Open web vault…")) << program.failure();
    const auto opened = desktop.home() / "browser.txt";
    EXPECT_TRUE(
        waitFor([&] { return readText(opened).find(desktop.service().baseURL() + "vault") != std::string::npos; }, 20))
        << "the browser was given: " << readText(opened) << "\n"
        << program.log();

    // What's New of this version, without the card about updates that install themselves (its button,
    // "See updates", goes with it).
    ASSERT_NE(program.trayMenu().find("What's new…"), std::string::npos) << program.trayMenu();
    ASSERT_TRUE(program.trayClick("What's new…")) << program.failure();
    ASSERT_TRUE(waitFor([&] { return showsWindow(program.tree(), "What's new in Vestagon 1.2"); }, 20))
        << program.tree();
    EXPECT_TRUE(program.find("push button", "Show in Settings: Starts at login when you turn it on", 10))
        << program.failure();
    EXPECT_EQ(program.tree().find("See updates"), std::string::npos) << program.tree();
    if (textsAreLabels(program)) {
        EXPECT_TRUE(treeSays(program, "Starts at login when you turn it on", 10)) << program.tree();
        EXPECT_EQ(program.tree().find("Updates install themselves"), std::string::npos) << program.tree();
    }

    // The problem report goes to the mail program as a draft to the support address.
    ASSERT_TRUE(program.trayClick("Report a problem…")) << program.failure();
    EXPECT_TRUE(waitFor(
        [&] {
            return readText(desktop.home() / "mail.txt").find("mailto:support@vestagon.app?subject=") !=
                   std::string::npos;
        },
        20))
        << "the mail program was given: " << readText(desktop.home() / "mail.txt") << "\n"
        << program.log();

    // The full window, at the pane each item names (the window is named after its pane).
    for (auto [item, pane] : {std::pair{"Unlocks…", "Unlocks"}, std::pair{"Open full window…", "Unlocks"},
                              std::pair{"Settings…", "Settings"}}) {
        ASSERT_TRUE(program.trayClick(item)) << program.failure();
        EXPECT_TRUE(waitFor([&] { return showsWindow(program.tree(), pane); }, 20)) << item << "\n" << program.tree();
        EXPECT_TRUE(program.find("push button", "Dashboard", 5)) << item << ": no sidebar\n" << program.failure();
    }
    // A copy run from its build folder: the settings say it never starts at login and gets no updates, and
    // the dashboard says how it is updated as the update check answers.
    if (textsAreLabels(program)) {
        // The caption is part of the switch's name.
        EXPECT_TRUE(waitFor(
            [&] {
                return program.tree().find(
                           "check box: Start Vestagon at login Vestagon starts at login only when "
                           "it's installed under /usr/, /opt/ or ~/.local/. This copy runs from "
                           "elsewhere") != std::string::npos;
            },
            10))
            << program.tree();
        EXPECT_TRUE(treeSays(program, "No updates", 5)) << program.tree();
        ASSERT_TRUE(program.press("Dashboard")) << program.failure();
        EXPECT_TRUE(waitFor(
            [&] {
                return program.tree().find("This copy of Vestagon runs from a build folder and gets no updates.") !=
                       std::string::npos;
            },
            10))
            << program.tree();
        EXPECT_EQ(program.tree().find("Up to date"), std::string::npos) << program.tree();
    }

    // No notification server on this desktop: the update check answers in a window.
    desktop.sessionBus().stopService(desktop.notificationDaemon());
    ASSERT_TRUE(waitFor(
        [&] {
            return desktop
                       .run(
                           "dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                           "/org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "
                           "string:org.freedesktop.Notifications")
                       .find("boolean false") != std::string::npos;
        },
        10));
    ASSERT_TRUE(program.trayClick("Check for updates…")) << program.failure();
    EXPECT_TRUE(waitFor([&] { return showsWindow(program.tree(), "Check for updates"); }, 20)) << program.tree();
    if (textsAreLabels(program)) {
        EXPECT_TRUE(treeSays(program,
                             "This copy of Vestagon runs from a build folder and gets no updates. To update it, "
                             "build a newer version.",
                             5))
            << program.tree();
    }
    ASSERT_TRUE(program.press("OK")) << program.failure();
    EXPECT_TRUE(program.gone("push button", "OK")) << program.failure();
    // The log says what the answer said.
    EXPECT_NE(program.log().find("update check answered: This copy of Vestagon runs from a build folder and gets no "
                                 "updates."),
              std::string::npos)
        << program.log();

    // On, then the turn-off asks for the owner's proof: a wrong PIN on this camera-less desktop claims no photo.
    ASSERT_TRUE(program.turnOn()) << program.failure();
    ASSERT_TRUE(program.trayClick("Turn Vestagon off…")) << program.failure();
    ASSERT_TRUE(program.type("Enter your Vestagon PIN", "000000", 30)) << program.failure();
    // The wrong try is kept and reported, without a photo: none was taken.
    ASSERT_TRUE(program.waitForState(
        [](const platform::Json& state) {
            for (const auto& event : state["events"])
                if (event.value("attemptOnly", false) && event.value("wrongPINs", 0) == 1) return true;
            return false;
        },
        20))
        << (program.state() ? program.state()->dump() : "no state.json") << program.log();
    const auto kept = program.state();
    ASSERT_TRUE(kept);
    for (const auto& event : (*kept)["events"])
        EXPECT_TRUE(event.value("photoFiles", platform::Json::array()).empty()) << event.dump();
    // And the sentence says only what happened.
    if (textsAreLabels(program)) {
        EXPECT_TRUE(treeSays(program, "Wrong PIN.", 20)) << program.tree();
        EXPECT_EQ(program.tree().find("Photo taken"), std::string::npos) << program.tree();
    }
    ASSERT_TRUE(program.type("Enter your Vestagon PIN", program.owner().pin)) << program.failure();
    ASSERT_TRUE(program.type("Answer", program.owner().answer)) << program.failure();
    ASSERT_TRUE(program.press("Check answer")) << program.failure();
    ASSERT_TRUE(waitFor([&] { return !program.guarded(); }, 20)) << program.log();

    // Off, a quit from the tray ends the program at once.
    ASSERT_TRUE(program.trayClick("Quit Vestagon")) << program.failure();
    auto status = program.exited(20);
    ASSERT_TRUE(status) << "the program did not end after the tray's quit\n" << program.log();
    // How it ended is another matter than whether it was let go: a fault at exit shows in its log.
    if (*status != 0) std::cout << "[ note     ] the program ended with status " << *status << "\n";
}

TEST(ReachScenario, TheWidgetHostFollowsTheGuardAndTheWidgetsLinksHaveTheirEffect) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    GuardedProgram program(desktop);
    ASSERT_TRUE(program.start()) << program.failure();
    ASSERT_TRUE(program.onboard()) << program.failure();
    if (program.find("push button", "Not now", 10)) (void)program.press("Not now");  // the vault offer

    // The real widget host on the program's bus and folders, writing what its window shows.
    testsupport::ChildProcesses host;  // ended before the desktop
    const auto texts = desktop.home() / "widget-texts.txt";
    const auto hostLog = desktop.home() / "widget-host.log";
    pid_t widgets = host.spawn(
        {VESTAGON_WIDGETS_DIR "/vestagon-widgets", "--family", "medium", "--texts", texts.string()}, hostLog);
    ASSERT_TRUE(waitFor([&] { return readText(texts).find(" Off |") != std::string::npos; }, 30)) << readText(hostLog);

    // The widget's link asks for the turn-on; the program asks the owner first, in a window of its own.
    ASSERT_TRUE(program.openLink("vestagon://turn-on")) << program.failure();
    ASSERT_TRUE(program.find("push button", "Turn on Vestagon", 20)) << program.failure();
    ASSERT_TRUE(program.press("Turn on Vestagon")) << program.failure();
    ASSERT_TRUE(waitFor([&] { return program.guarded(); }, 20)) << program.log();
    // The widget hears of it at once, not at its next refresh.
    EXPECT_TRUE(waitFor([&] { return readText(texts).find(" On |") != std::string::npos; }, 20))
        << readText(texts) << readText(hostLog);

    // An unlock nobody proved is counted once a newer unlock ends it.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(program.unlockAnew()) << program.failure();
        ASSERT_TRUE(desktop.service().waitForRequests("/api/watch/pending", static_cast<std::size_t>(i + 1),
                                                      std::chrono::seconds(20)))
            << program.log();
        ASSERT_TRUE(program.find("push button", "Owner? Enter Vestagon PIN", 30)) << program.failure();
    }
    EXPECT_TRUE(waitFor([&] { return std::regex_search(readText(texts), std::regex(" [1-9] \\|")); }, 20))
        << readText(texts) << readText(hostLog);

    // The turn-off link raises the owner's proof.
    ASSERT_TRUE(program.openLink("vestagon://turn-off")) << program.failure();
    EXPECT_TRUE(program.find("field", "Enter your Vestagon PIN", 20)) << program.failure();

    // The host ends cleanly when asked to.
    ASSERT_EQ(::kill(widgets, SIGTERM), 0);
    EXPECT_EQ(host.finish(widgets, 20), 0) << readText(hostLog);
}

}  // namespace
