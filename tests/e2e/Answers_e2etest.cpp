// What the owner is told, seen where the owner looks: the answer to an update check as a desktop notice while
// a window of the program has the focus, the set-up of the web vault and the tray's web vault item without a
// browser, and a log that says what the program did, each thing once, with nothing of the libraries it loads or
// of what they print.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/foundation/Files.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/CameraStandIn.h"
#include "tests/support/FakeWebServiceVaultRoutes.h"

namespace {

using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;
using testsupport::waitFor;

bool treeSays(GuardedProgram& program, const std::string& text, double seconds) {
    return waitFor([&] { return program.tree().find(": " + text + "\n") != std::string::npos; }, seconds);
}

/// The Notify calls the desktop's notification server was sent, one a line.
std::string notified(PrivateDesktop& desktop) {
    std::istringstream log(desktop.sessionBus().serviceLog(desktop.notificationDaemon()));
    std::string calls;
    for (std::string line; std::getline(log, line);)
        if (line.find(" Notify ") != std::string::npos) calls += line + "\n";
    return calls;
}

/// The log's lines at error level or above.
std::string errorLines(const std::string& log) {
    std::istringstream in(log);
    std::string lines;
    for (std::string line; std::getline(in, line);)
        if (line.find(" error com.quorix.vestagon:") != std::string::npos ||
            line.find(" fault com.quorix.vestagon:") != std::string::npos)
            lines += line + "\n";
    return lines;
}

TEST(AnswersScenario, TheUpdateCheckIsAnsweredByANoticeWhileAWindowHasTheFocus) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true, .windowManager = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    GuardedProgram program(desktop);
    ASSERT_TRUE(program.start()) << program.failure();
    ASSERT_TRUE(program.onboard()) << program.failure();
    if (program.find("push button", "Not now", 10)) (void)program.press("Not now");  // the vault offer

    // A window of the program has the focus: the program is the active application.
    ASSERT_TRUE(program.trayClick("Settings…")) << program.failure();
    ASSERT_TRUE(program.windowActive(true, 20)) << program.failure();
    const std::string before = notified(desktop);
    ASSERT_TRUE(program.trayClick("Check for updates…")) << program.failure();
    EXPECT_TRUE(waitFor(
        [&] {
            const std::string now = notified(desktop);
            return now.size() > before.size() && now.find("x-vestagon-thread", before.size()) != std::string::npos &&
                   now.find("updates", before.size()) != std::string::npos;
        },
        20))
        << "the notification server was not given the answer:\n"
        << notified(desktop) << program.log();
    // The answer is the normal outcome of a check here, not a fault.
    EXPECT_EQ(errorLines(program.log()).find("update"), std::string::npos) << errorLines(program.log());
}

TEST(AnswersScenario, WithoutABrowserTheVaultSetUpAndTheTrayItemSaySoAndTheAddressStaysOutOfTheLog) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    // A browser the desktop names but cannot start; the desktop registers no other.
    testsupport::ScopedEnv browser("BROWSER", (desktop.home() / "no-such-browser").string());
    GuardedProgram program(desktop);
    ASSERT_TRUE(program.start()) << program.failure();
    ASSERT_TRUE(program.onboard()) << program.failure();

    ASSERT_TRUE(program.press("Set up my vault", 30)) << program.failure();
    auto vault = testsupport::vaultServiceOf(desktop.service());
    ASSERT_TRUE(vault);
    ASSERT_TRUE(desktop.service().waitForRequests("/api/vault/setup-link", 1, std::chrono::seconds(20)))
        << program.log();
    // The program took the address once the settings say the set-up started, and tried the browser once it
    // says it could not open it; the offer stays and can be tried again.
    const auto settings = desktop.configFolder() / "com.quorix.vestagon.json";
    EXPECT_TRUE(waitFor(
        [&] {
            auto json = platform::parseJson(testsupport::readText(settings));
            return json && json->is_object() && json->value("vault.setupStarted", false);
        },
        20))
        << testsupport::readText(settings);
    if (program.tree().find("label: ") != std::string::npos) {
        EXPECT_TRUE(treeSays(program, "Couldn't open your browser. Try again.", 10)) << program.tree();
    }
    EXPECT_TRUE(program.find("push button", "Set up my vault", 20)) << program.failure();
    // The one-time address reached neither the log nor the terminal (the program's standard error is both).
    const std::string log = program.log();
    EXPECT_EQ(log.find("vault/setup"), std::string::npos) << log;
    const std::string fragment = vault->lastSetupFragment();
    ASSERT_FALSE(fragment.empty());
    EXPECT_EQ(log.find(fragment), std::string::npos) << log;

    // The tray's web vault item says the same, as a desktop notice.
    const std::string before = notified(desktop);
    ASSERT_TRUE(program.trayClick("Open web vault…")) << program.failure();
    EXPECT_TRUE(waitFor(
        [&] {
            const std::string now = notified(desktop);
            return now.size() > before.size() &&
                   now.find("Couldn't open your browser. Try again.", before.size()) != std::string::npos;
        },
        20))
        << "the notification server was not told:\n"
        << notified(desktop) << program.log();
}

/// Whether the process has mapped a file whose path holds `name` (/proc/<pid>/maps).
bool maps(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(in, line);)
        if (line.find(name) != std::string::npos) return true;
    return false;
}

/// Whether the process has a thread of that name (/proc/<pid>/task/*/comm).
bool hasThread(pid_t pid, const std::string& name) {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
        if (testsupport::readText(task.path() / "comm") == name + "\n") return true;
    return false;
}

TEST(AnswersScenario, TheLogOfAFirstRunAndAnUnlocksVideoSaysEachThingOnceAndNothingOfTheLibraries) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    if (auto why = testsupport::CameraStandIn::missing()) GTEST_SKIP() << *why;
    testsupport::CameraStandIn camera(desktop.home());
    GuardedProgram program(desktop);
    program.useCamera(camera);
    // The full window: its Unlocks pane plays the selected unlock's video.
    std::filesystem::create_directories(desktop.configFolder());
    std::ofstream(desktop.configFolder() / "com.quorix.vestagon.json") << R"({"ui.viewMode": "advanced"})";
    ASSERT_TRUE(program.startGuarded()) << program.failure();

    // One unlock, photographed and filmed.
    ASSERT_TRUE(desktop.lock());
    ASSERT_TRUE(desktop.unlock());
    ASSERT_TRUE(program.waitForState(
        [](const platform::Json& state) {
            for (const auto& event : state.value("events", platform::Json::array()))
                if (event.value("videoFile", platform::Json()).is_string()) return true;
            return false;
        },
        60))
        << program.log();

    // The unlocks, opened with the owner's proof: the video's player loads the media libraries.
    ASSERT_TRUE(program.trayClick("Unconfirmed unlocks (1)…")) << program.failure();
    ASSERT_TRUE(program.type("Enter your Vestagon PIN", program.owner().pin, 30)) << program.failure();
    ASSERT_TRUE(program.type("Answer", program.owner().answer)) << program.failure();
    ASSERT_TRUE(program.press("Check answer")) << program.failure();
    ASSERT_TRUE(waitFor([&] { return maps(program.pid(), "vestagon_clipplayer"); }, 30))
        << "no video player was made\n"
        << program.tree() << program.log();
    // Whatever the libraries would print comes while the clip loads. The program shows nothing when it has
    // loaded; the media player starts its demuxer thread (named so) with the loaded clip.
    EXPECT_TRUE(waitFor([&] { return hasThread(program.pid(), "Demuxer"); }, 30)) << "the clip did not load\n"
                                                                                  << program.log();

    const std::string log = program.log();
    std::istringstream in(log);
    std::size_t unlocked = 0;
    std::string foreign;
    const std::regex media("ffmpeg|libav|codec|pulse|vdpau|cuda|libva|va-api|multimedia|hwaccel|hardware",
                           std::regex::icase);
    for (std::string line; std::getline(in, line);) {
        EXPECT_EQ(line.find("com.quorix.vestagon:libraries"), std::string::npos) << line;
        if (line.find("com.quorix.vestagon:") == std::string::npos) {
            foreign += line + "\n";
            EXPECT_FALSE(std::regex_search(line, media)) << "a media library's own line: " << line;
        }
        // The unlock's own line; a slow main actor adds a line of its own about the wait.
        if (line.ends_with(" logind: unlocked")) ++unlocked;
    }
    EXPECT_EQ(unlocked, 1u) << log;
    if (!foreign.empty()) std::cout << "[ note     ] lines not of the program's log:\n" << foreign;
}

}  // namespace
