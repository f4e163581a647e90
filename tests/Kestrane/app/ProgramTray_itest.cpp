// The program's tray on a private X display and session bus, seen the way a desktop's status area sees it:
// a status notifier watcher (python3-dbusmock) that the item registers with, then the item's tooltip, icon
// and menu over D-Bus, and a click on "Turn on Vestagon".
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

class ProgramTrayTest : public ::testing::Test {
protected:
    testsupport::TempDir home;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> env;
    std::unique_ptr<testsupport::PrivateBus> bus;
    std::unique_ptr<testsupport::PrivateKeyring> keyring;
    testsupport::ChildProcesses processes;  // the program, then the display, end before the keyring and the bus

    /// Starts Xvfb on a free display; its number, or none.
    std::optional<std::string> startDisplay() {
        auto number = home / "display";
        processes.spawn(
            {"sh", "-c",
             "exec Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>'" + number.string() + "'"},
            home / "xvfb.log");
        if (!waitFor([&] { return readText(number).find('\n') != std::string::npos; }, programStep))
            return std::nullopt;
        auto text = readText(number);
        return ":" + text.substr(0, text.find('\n'));
    }

    std::string probe(const std::string& item, const std::string& command) {
        return commandOutput("/usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/support/dbusmock/tray_probe.py '" +
                             bus->address() + "' '" + item + "' " + command + " 2>&1");
    }
};

TEST_F(ProgramTrayTest, TheItemRegistersShowsTheMenuAndItsTurnOnArms) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    auto display = startDisplay();
    ASSERT_TRUE(display) << readText(home / "xvfb.log");
    env = testsupport::privateDesktop(home.path(), {{"DISPLAY", *display}, {"QT_QPA_PLATFORM", "xcb"}});
    std::filesystem::create_directories(home / "config/Vestagon");
    // An owner who finished setting up: the fresh-install clean-up leaves the keychain alone.
    ASSERT_TRUE(platform::writeFileAtomically(home / "config/Vestagon/com.quorix.vestagon.json",
                                              std::string_view(R"({"onboarded": true})")));
    bus = std::make_unique<testsupport::PrivateBus>(testsupport::PrivateBus::Kind::session);
    keyring = std::make_unique<testsupport::PrivateKeyring>(*bus);
    pid_t watcher = bus->startMockTemplate(VESTAGON_SOURCE_DIR "/tests/support/dbusmock/statusnotifier.py");
    ASSERT_TRUE(bus->waitForName("org.kde.StatusNotifierWatcher", programStep)) << bus->serviceLog(watcher);
    // The owner's PIN and secret answer are in the keychain (their presence is what turning on needs).
    auto stored = commandOutput(
        "/usr/bin/python3 -c \"import gi; gi.require_version('Secret', '1'); from gi.repository import Secret; "
        "s = Secret.Schema.new('com.quorix.vestagon.Item', Secret.SchemaFlags.NONE, "
        "{'service': Secret.SchemaAttributeType.STRING, 'account': Secret.SchemaAttributeType.STRING}); "
        "print([Secret.password_store_sync(s, {'service': item, 'account': 'owner'}, "
        "Secret.COLLECTION_DEFAULT, item, 'stored', None) for item in ('guard.pin', 'guard.answer')])\" 2>&1");
    ASSERT_EQ(stored, "[True, True]\n") << stored;

    auto log = home / "program.log";
    pid_t program = processes.spawn({VESTAGON_PROGRAM, "--login-item"}, log);
    auto registered = [&] { return bus->serviceLog(watcher).find("RegisterStatusNotifierItem") != std::string::npos; };
    ASSERT_TRUE(waitFor([&] { return registered() || !testsupport::runs(program); }, programStep) && registered())
        << readText(log) << bus->serviceLog(watcher);
    std::smatch m;
    auto watcherLog = bus->serviceLog(watcher);
    ASSERT_TRUE(std::regex_search(watcherLog, m, std::regex("RegisterStatusNotifierItem \"([^\"]+)\"")));
    std::string item = m[1];

    ASSERT_TRUE(waitFor([&] { return probe(item, "state") == "Vestagon is off\nring\n"; }, programStep))
        << probe(item, "state");
    EXPECT_EQ(
        probe(item, "menu"),
        "Vestagon is off (disabled)\nTurn on Vestagon\n—\nUnlocks…\nOpen full window…\nOpen web vault…\nSettings…\n"
        "Check for updates…\nReport a problem…\n—\nQuit Vestagon\n");
    ASSERT_EQ(probe(item, "click 'Turn on Vestagon'"), "clicked\n");
    // No logind on this bus: the guard is on but blind, and the item says so.
    EXPECT_TRUE(
        waitFor([&] { return probe(item, "state") == "Vestagon is on but can't see unlocks\ndot\n"; }, programStep))
        << probe(item, "state") << readText(log);
    EXPECT_TRUE(
        waitFor([&] { return probe(item, "menu").find("Turn Vestagon off…\n") != std::string::npos; }, programStep))
        << probe(item, "menu");
}

}  // namespace
