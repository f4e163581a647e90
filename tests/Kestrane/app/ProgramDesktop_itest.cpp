// The program on a private desktop: links reach the running copy over the session bus, a link with no copy
// running starts one through the bus, the desktop entry's own command line never runs, and a second start
// hands its link over and ends.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Files.h"
#include "tests/support/ChildEnd.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ProgramWaits.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::commandOutput;
using testsupport::programStep;
using testsupport::readText;
using testsupport::waitFor;

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class ProgramDesktopTest : public ::testing::Test {
protected:
    testsupport::TempDir home;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> env;
    std::unique_ptr<testsupport::PrivateBus> bus;
    testsupport::ChildProcesses processes;  // ended before the bus goes

    void SetUp() override {
        env = testsupport::privateDesktop(home.path(), {{"QT_QPA_PLATFORM", "offscreen"}});
        std::filesystem::create_directories(home / "data/dbus-1/services");
        // Made after the environment: programs the bus starts inherit it.
        bus = std::make_unique<testsupport::PrivateBus>(
            testsupport::PrivateBus::Kind::session, std::vector<std::filesystem::path>{home / "data/dbus-1/services"});
    }
    /// The process that owns `name` on the bus; -1 when none does.
    pid_t owner(const std::string& name) {
        std::string command = "dbus-send --bus='" + bus->address() +
                              "' --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                              "org.freedesktop.DBus.GetConnectionUnixProcessID string:" +
                              name + " 2>/dev/null";
        auto out = commandOutput(command);
        std::smatch m;
        if (!std::regex_search(out, m, std::regex("uint32 (\\d+)"))) return -1;
        return static_cast<pid_t>(std::stoi(m[1]));
    }
};

TEST_F(ProgramDesktopTest, LinksReachTheRunningCopyOrStartOneAndTheEntrysCommandLineNeverRuns) {
    auto log = home / "program.log";
    pid_t first = processes.spawn({VESTAGON_PROGRAM}, log);
    auto entryPath = home / "data/applications/com.quorix.vestagon.desktop";
    // The entry and the default handler of its links come at the end of the start, after the bus name.
    auto entryInPlace = [&] {
        return std::filesystem::exists(entryPath) &&
               readText(home / "config/mimeapps.list").find("vestagon") != std::string::npos;
    };
    ASSERT_TRUE(waitFor([&] { return entryInPlace() || !testsupport::runs(first); }, programStep) && entryInPlace())
        << readText(log);
    ASSERT_TRUE(bus->waitForName("com.quorix.vestagon"));
    EXPECT_NE(readText(home / "data/dbus-1/services/com.quorix.vestagon.service").find("--gapplication-service"),
              std::string::npos);

    // The entry's command line becomes a recorder: a launcher that ran it would leave a mark.
    auto recorder = home / "recorder.sh";
    auto mark = home / "recorder-ran";
    {
        std::ofstream out(recorder);
        out << "#!/bin/sh\necho \"$@\" > '" << mark.string() << "'\n";
    }
    std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
    auto entry = std::regex_replace(readText(entryPath), std::regex("\nExec=[^\n]*"),
                                    "\nExec=" + recorder.string() + " %u");
    ASSERT_TRUE(platform::writeFileAtomically(entryPath, entry));

    // A link opened by the desktop reaches the running copy. The copy answers once its start is over, and the
    // desktop waits 25 s for that answer: a start that a busy machine makes longer is waited for here.
    ASSERT_TRUE(waitFor([&] { return readText(log).find("launch: finished") != std::string::npos; }, programStep))
        << readText(log);
    ASSERT_EQ(processes.finish(processes.spawn({"gio", "open", "vestagon://open"}, home / "gio.log"), programStep), 0)
        << readText(home / "gio.log");
    ASSERT_TRUE(waitFor([&] { return occurrences(readText(log), "links handed over") == 1; }, programStep))
        << readText(log);

    // A second start hands its link over and ends at once: slow on a busy machine, but waiting on nothing.
    auto secondLog = home / "second.log";
    auto second = testsupport::childEnd(processes.spawn({VESTAGON_PROGRAM, "vestagon://turn-on"}, secondLog),
                                        programStep);
    ASSERT_TRUE(second) << "the second start still runs\n" << readText(secondLog);
    EXPECT_EQ(second->code(), 0) << readText(secondLog);
    EXPECT_LT(second->asleep(), testsupport::secondCopyAsleep) << second->figures() << "\n" << readText(secondLog);
    ASSERT_TRUE(waitFor([&] { return occurrences(readText(log), "links handed over") == 2; }, programStep))
        << readText(log);
    EXPECT_EQ(readText(secondLog).find("vestagon://"), std::string::npos) << "links are never logged";
    EXPECT_EQ(readText(log).find("vestagon://"), std::string::npos) << "links are never logged";

    kill(first, SIGTERM);
    ASSERT_EQ(processes.finish(first, programStep), 0) << readText(log);

    // No copy runs: the bus starts one for the link, which arrives. The call is the desktop's, with a longer wait
    // for the answer: the copy answers at the end of its start, which on a busy machine takes longer than the
    // 25 s the desktop waits before it reports a failure. Which path the desktop takes for the entry was seen
    // above: the running copy got the link and the recorder never ran.
    auto daemonLog = bus->folder() / "dbus-daemon.log";
    auto open = processes.spawn(
        {"gdbus", "call", "--session", "--timeout", std::to_string(static_cast<int>(programStep)), "--dest",
         "com.quorix.vestagon", "--object-path", "/com/quorix/vestagon", "--method", "org.freedesktop.Application.Open",
         "['vestagon://turn-off']", "{}"},
        home / "gdbus.log");
    ASSERT_EQ(processes.finish(open, programStep + 10), 0) << readText(home / "gdbus.log") << readText(daemonLog);
    EXPECT_TRUE(
        waitFor([&] { return readText(daemonLog).find("links handed over") != std::string::npos; }, programStep))
        << readText(daemonLog);
    pid_t started = owner("com.quorix.vestagon");
    ASSERT_GT(started, 0);
    EXPECT_FALSE(std::filesystem::exists(mark)) << readText(mark);
    // The bus daemon is its parent and reaps it; it is ended here by its id.
    kill(started, SIGTERM);
    EXPECT_TRUE(waitFor([&] { return kill(started, 0) != 0; }, programStep));
}

}  // namespace
