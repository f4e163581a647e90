// A system bus that stalls or goes away: the guard starts and runs on as a blind guard, says so where the owner
// looks (the tray menu, the log), and never aborts. A bus that takes the connection but never answers its Hello
// costs the start a bounded wait off the main thread; a bus daemon that dies under a running guard is noticed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "platform/foundation/Files.h"
#include "tests/e2e/GuardedProgram.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/MuteBus.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;
using testsupport::waitFor;

const char* const blindLine = "Vestagon is on but can't see unlocks";

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// A guard turned on at its last run, with nothing else to do at this start.
void armedState(PrivateDesktop& desktop) {
    ASSERT_TRUE(platform::writeFileAtomically(
        desktop.dataFolder() / "state.json",
        std::string_view(R"({"armedAt":"2026-01-05T08:00:00Z","events":[],"armedBy":{"by":"owner"}})")));
}

/// Waits until the tray menu says the guard is blind, and why; the menu as last read.
std::string waitForBlindMenu(GuardedProgram& program, const std::string& why, double seconds) {
    std::string menu;
    waitFor(
        [&] {
            menu = program.trayMenu();
            return menu.find(blindLine) != std::string::npos && menu.find("Why: " + why) != std::string::npos;
        },
        seconds);
    return menu;
}

/// The crash reports left in the data folder (the handler keeps an empty one open while the program runs).
std::string crashReports(PrivateDesktop& desktop) {
    std::string found;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(desktop.dataFolder() / "crashes", ec))
        if (entry.is_regular_file() && entry.file_size() > 0)
            found += entry.path().string() + ":\n" + testsupport::readText(entry.path()).substr(0, 2000) + "\n";
    return found;
}

/// Ends the program as the service manager would (its SIGTERM is the system's quit) and expects a clean end:
/// status 0, "quit: stopped", no crash report.
void expectCleanEnd(PrivateDesktop& desktop, GuardedProgram& program, const std::string& name) {
    ASSERT_TRUE(program.signal(SIGTERM)) << name;
    const auto status = program.exited(30);
    std::cout << "[ figure   ] " << name << " -> exit status "
              << (status ? std::to_string(*status) : std::string("none (still running)")) << "\n";
    ASSERT_TRUE(status) << name << ": still running\n" << program.log();
    EXPECT_EQ(*status, 0) << name << "\n" << program.log();
    EXPECT_NE(program.log().find("quit: stopped"), std::string::npos) << name << "\n" << program.log();
    EXPECT_EQ(program.log().find("The last reference on a connection"), std::string::npos) << name;
    EXPECT_EQ(program.log().find("Sanitizer"), std::string::npos) << name << "\n" << program.log();
    EXPECT_EQ(crashReports(desktop), "") << name;
}

std::string withoutLeakReport() {
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    return std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0";
}

class SystemBusScenario : public ::testing::Test {
protected:
    // The test plays the user's service manager: its SIGTERM is the system's quit, which a guard obeys.
    testsupport::ScopedEnv manager{"MANAGERPID", std::to_string(::getpid())};
    // The sanitizers still report any use of freed memory, but not what the D-Bus library keeps of the
    // connections that ended, whose report would set the exit status.
    testsupport::ScopedEnv noLeakReport{"ASAN_OPTIONS", withoutLeakReport()};
};

TEST_F(SystemBusScenario, ABusThatNeverAnswersHelloLeavesTheStartGoingOnAsABlindGuard) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    armedState(desktop);
    // This program alone meets the mute bus, which authenticates the connection and then answers nothing:
    // the programs around it keep the desktop's.
    std::optional<testsupport::MuteBus> mute(std::in_place, true);
    ASSERT_TRUE(mute->ready()) << mute->log();
    testsupport::ScopedEnv muteBus("DBUS_SYSTEM_BUS_ADDRESS", mute->address);

    GuardedProgram program(desktop);
    // A start on a bus that answers takes a few seconds on a busy machine; the bus's bound adds 3 s at most.
    // Before, the start waited for the bus as long as it stayed mute, then aborted.
    const auto started = std::chrono::steady_clock::now();
    if (!program.start({}, 20)) {
        // How it went on: the figure of a start that did not show its tray.
        const auto status = program.exited(30);
        std::cout << "[ figure   ] a system bus that never answers -> no tray; "
                  << (status ? "exit status " + std::to_string(*status) : std::string("still running")) << " after "
                  << secondsSince(started) << " s\n";
        FAIL() << program.failure() << "\n" << program.log() << crashReports(desktop);
    }
    std::cout << "[ figure   ] a system bus that never answers -> tray in " << secondsSince(started) << " s\n";

    const auto menu = waitForBlindMenu(program, "the system bus did not answer", 30);
    EXPECT_NE(menu.find(blindLine), std::string::npos) << menu << "\n" << program.log();
    EXPECT_NE(menu.find("Why: the system bus did not answer"), std::string::npos) << menu;
    EXPECT_NE(program.log().find("the guard is on but can't see unlocks: the system bus did not answer"),
              std::string::npos)
        << program.log();

    // The mute bus ends under the running guard, which never had a connection of it to lose.
    mute.reset();
    EXPECT_TRUE(program.running()) << program.log();
    EXPECT_NE(program.trayMenu().find(blindLine), std::string::npos) << program.log();
    expectCleanEnd(desktop, program, "a system bus that never answers, then ends");
}

TEST_F(SystemBusScenario, ABusDaemonThatDiesUnderTheRunningGuardLeavesItBlindAndSayingSo) {
    PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (auto why = GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
    armedState(desktop);
    GuardedProgram program(desktop);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(program.start()) << program.failure();
    std::cout << "[ figure   ] a system bus that answers -> tray in " << secondsSince(started) << " s\n";
    // The guard sees unlocks: logind's session is watched, and the menu says the plain "on".
    ASSERT_TRUE(waitFor([&] { return program.log().find("logind: watching") != std::string::npos; }, 30))
        << program.log();
    EXPECT_EQ(program.trayMenu().find(blindLine), std::string::npos) << program.trayMenu();

    // The bus daemon dies, as at a crash: every connection of the program to it ends at once.
    ASSERT_EQ(::kill(desktop.systemBus().daemonPid(), SIGKILL), 0);
    const auto lost = std::chrono::steady_clock::now();
    const auto menu = waitForBlindMenu(program, "the system bus went away", 30);
    std::cout << "[ figure   ] a system bus that goes away -> said blind in " << secondsSince(lost) << " s\n";
    EXPECT_NE(menu.find("Why: the system bus went away"), std::string::npos) << menu << "\n" << program.log();
    EXPECT_NE(program.log().find("the guard is on but can't see unlocks: the system bus went away"), std::string::npos)
        << program.log();
    EXPECT_TRUE(program.running()) << program.log();
    expectCleanEnd(desktop, program, "a system bus that goes away");
}

}  // namespace
