// The widget host with the built plug-in on a private desktop (its own session bus and XDG folders,
// offscreen): the interface version, drawing the stored status, reloading only at the program's request,
// ending cleanly on SIGTERM, drawing in the program's appearance, a click reaching the program through its
// bus-activated entry (and holding up nothing when mimeapps.list is a planted FIFO), and the plug-in naming
// nothing of the program's code.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "platform/foundation/Defaults.h"
#include "platform/foundation/Files.h"
#include "shared/WidgetStatus.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ProgramWaits.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::commandOutput;
using testsupport::programStep;
using testsupport::readText;
using testsupport::waitFor;

const std::filesystem::path widgetsDir = VESTAGON_WIDGETS_DIR;
const std::string host = (widgetsDir / "vestagon-widgets").string();
const std::string standIn = VESTAGON_SOURCE_DIR "/tests/KestraneWidgets/fixtures/program_stand_in.py";

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class WidgetHostTest : public ::testing::Test {
protected:
    testsupport::TempDir home;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> env;
    std::unique_ptr<testsupport::PrivateBus> bus;
    testsupport::ChildProcesses processes;  // ended before the bus goes
    std::filesystem::path record = home / "program-calls.txt";
    std::filesystem::path mark = home / "exec-ran";

    void SetUp() override {
        env = testsupport::privateDesktop(home.path(), {{"QT_QPA_PLATFORM", "offscreen"}});
        auto services = home / "data/dbus-1/services";
        std::filesystem::create_directories(services);
        std::filesystem::create_directories(home / "data/applications");
        // The program's D-Bus-activatable entry, the default for its scheme; its Exec is a recorder that
        // leaves a mark, which a launcher must never run.
        auto recorder = home / "recorder.sh";
        std::ofstream(recorder) << "#!/bin/sh\necho \"$@\" >> '" << mark.string() << "'\n";
        std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
        std::ofstream(home / "data/applications/com.quorix.vestagon.desktop")
            << "[Desktop Entry]\nType=Application\nName=Vestagon\nDBusActivatable=true\nExec=" << recorder.string()
            << " %u\nMimeType=x-scheme-handler/vestagon;\n";
        std::ofstream(home / "config/mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/vestagon=com.quorix.vestagon.desktop\n";
        std::ofstream(services / "com.quorix.vestagon.service")
            << "[D-BUS Service]\nName=com.quorix.vestagon\nExec=/usr/bin/python3 " << standIn << " " << record.string()
            << "\n";
        bus = std::make_unique<testsupport::PrivateBus>(testsupport::PrivateBus::Kind::session,
                                                        std::vector<std::filesystem::path>{services});
    }

    void store(const vestagon::WidgetStatus& status) {
        std::filesystem::create_directories(home / "config/Vestagon");
        auto suite = platform::Defaults::atPath(home / "config/Vestagon" /
                                                (std::string(platform::Defaults::appGroupSuiteName) + ".json"));
        ASSERT_TRUE(status.save(suite));
    }
    pid_t owner(const std::string& name) {
        auto out = commandOutput("dbus-send --bus='" + bus->address() +
                                 "' --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                                 "org.freedesktop.DBus.GetConnectionUnixProcessID string:" +
                                 name + " 2>/dev/null");
        std::smatch m;
        if (!std::regex_search(out, m, std::regex("uint32 (\\d+)"))) return -1;
        return static_cast<pid_t>(std::stoi(m[1]));
    }
};

TEST_F(WidgetHostTest, AWrongInterfaceVersionIsRefusedWithALogLine) {
    auto log = home / "host.log";
    EXPECT_EQ(processes.finish(processes.spawn({host, "--interface-version", "99"}, log), programStep), 1);
    EXPECT_NE(readText(log).find("does not speak interface version 99"), std::string::npos) << readText(log);
}

TEST_F(WidgetHostTest, DrawsTheStoredStatusAndReloadsOnlyWhenTheProgramAsks) {
    store({});
    auto log = home / "host.log", texts = home / "texts.txt";
    pid_t program = processes.spawn({"/usr/bin/python3", standIn, record.string()}, home / "stand-in.log");
    ASSERT_TRUE(bus->waitForName("com.quorix.vestagon"));
    pid_t widgets = processes.spawn({host, "--family", "medium", "--texts", texts.string()}, log);
    ASSERT_TRUE(waitFor([&] { return readText(texts).find(" Off |") != std::string::npos; }, programStep))
        << readText(log);
    EXPECT_NE(readText(texts).find(" Turn on |"), std::string::npos) << readText(texts);
    // The host adds itself to the launcher.
    EXPECT_NE(
        readText(home / "data/applications/com.quorix.vestagon.widgets.desktop").find("\nExec=\"" + host + "\"\n"),
        std::string::npos);

    vestagon::WidgetStatus on;
    on.isOn = true;
    on.othersCount = 3;
    store(on);
    // The same signal from anyone but the program's name is ignored. The host listens from some time after its
    // windows are drawn, which a busy machine makes longer: the signal goes again until the host has heard one.
    auto ignored = [&] { return readText(log).find("another sender") != std::string::npos; };
    for (auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(programStep);
         !ignored() && std::chrono::steady_clock::now() < until;) {
        ASSERT_EQ(
            processes.finish(processes.spawn({"dbus-send", "--session", "--type=signal", "/com/quorix/vestagon/Widgets",
                                              "com.quorix.vestagon.Widgets.ReloadAllTimelines"},
                                             home / "send.log"),
                             programStep),
            0);
        waitFor(ignored, 1);
    }
    EXPECT_TRUE(ignored()) << readText(log);
    EXPECT_NE(readText(texts).find(" Off |"), std::string::npos);

    // From the program it is obeyed.
    ASSERT_EQ(processes.finish(processes.spawn({"dbus-send", "--session", "--print-reply", "--dest=com.quorix.vestagon",
                                                "/com/quorix/vestagon", "com.quorix.vestagon.Test.Reload"},
                                               home / "send2.log"),
                               programStep),
              0);
    EXPECT_TRUE(waitFor([&] { return readText(texts).find(" On |") != std::string::npos; }, programStep))
        << readText(log);
    EXPECT_NE(readText(texts).find(" 3 |"), std::string::npos) << readText(texts);
    (void)program;

    // Asked to end, the host ends cleanly.
    ASSERT_EQ(kill(widgets, SIGTERM), 0);
    EXPECT_EQ(processes.finish(widgets, programStep), 0) << readText(log);
}

TEST_F(WidgetHostTest, DrawsInTheProgramsAppearanceAndFollowsItWhenTheProgramAsks) {
    store({});
    auto suite = platform::Defaults::atPath(home / "config/Vestagon" /
                                            (std::string(platform::Defaults::appGroupSuiteName) + ".json"));
    ASSERT_TRUE(suite->setString(vestagon::WidgetStatus::appearanceKey, "dark"));
    auto log = home / "host.log";
    processes.spawn({"/usr/bin/python3", standIn, record.string()}, home / "stand-in.log");
    ASSERT_TRUE(bus->waitForName("com.quorix.vestagon"));
    pid_t widgets = processes.spawn({host, "--family", "medium"}, log);
    EXPECT_TRUE(waitFor([&] { return readText(log).find("drawn in the dark colour scheme") != std::string::npos; },
                        programStep))
        << readText(log);

    // The program's choice changes, and it asks the host to read again: the host listens from some time after
    // its windows are drawn, so the request goes again until the host has followed it.
    ASSERT_TRUE(suite->setString(vestagon::WidgetStatus::appearanceKey, "system"));
    auto followed = [&] { return readText(log).find("drawn in the desktop's colour scheme") != std::string::npos; };
    for (auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(programStep);
         !followed() && std::chrono::steady_clock::now() < until;) {
        ASSERT_EQ(
            processes.finish(processes.spawn({"dbus-send", "--session", "--print-reply", "--dest=com.quorix.vestagon",
                                              "/com/quorix/vestagon", "com.quorix.vestagon.Test.Reload"},
                                             home / "send.log"),
                             programStep),
            0);
        waitFor(followed, 1);
    }
    EXPECT_TRUE(followed()) << readText(log);
    ASSERT_EQ(kill(widgets, SIGTERM), 0);
    EXPECT_EQ(processes.finish(widgets, programStep), 0) << readText(log);
}

TEST_F(WidgetHostTest, AClickOnTurnOnReachesTheProgramOnceThroughItsBusEntry) {
    store({});
    auto log = home / "host.log";
    processes.spawn({host, "--family", "medium", "--click", "Turn on"}, log);
    // Nothing runs the program: the bus starts the stand-in for the link.
    EXPECT_TRUE(
        waitFor([&] { return readText(record).find("open vestagon://turn-on") != std::string::npos; }, programStep))
        << readText(log) << readText(bus->folder() / "dbus-daemon.log");
    // A second arrival would follow the first closely.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(occurrences(readText(record), "open "), 1u) << readText(record);
    EXPECT_EQ(occurrences(readText(record), "vestagon://turn-on"), 1u) << readText(record);
    EXPECT_FALSE(std::filesystem::exists(mark)) << readText(mark);
    EXPECT_EQ(readText(log).find("vestagon://"), std::string::npos) << "links are never logged";
    pid_t started = owner("com.quorix.vestagon");
    ASSERT_GT(started, 0);
    // The bus daemon is its parent and reaps it; it is ended here by its id.
    kill(started, SIGTERM);
    EXPECT_TRUE(waitFor([&] { return kill(started, 0) != 0; }, programStep));
}

TEST_F(WidgetHostTest, AClickWithAFIFOPlantedAsMimeappsListFailsAtOnceAndTheHostStillEnds) {
    store({});
    std::filesystem::remove(home / "config/mimeapps.list");
    ASSERT_EQ(::mkfifo((home / "config/mimeapps.list").c_str(), 0600), 0);
    auto log = home / "host.log";
    pid_t widgets = processes.spawn({host, "--family", "medium", "--click", "Turn on"}, log);
    EXPECT_TRUE(waitFor([&] { return readText(log).find("the link was not opened") != std::string::npos; }, 30))
        << readText(log);
    ASSERT_EQ(kill(widgets, SIGTERM), 0);
    EXPECT_EQ(processes.finish(widgets, 20), 0) << readText(log);
    EXPECT_FALSE(std::filesystem::exists(record)) << readText(record);
}

TEST(WidgetPluginTest, ThePluginNamesNothingOfTheProgramsCode) {
    auto plugin = (widgetsDir / "libKestraneWidgets.so").string();
    ASSERT_TRUE(std::filesystem::exists(plugin));
    auto needed = commandOutput("readelf -d '" + plugin + "' | grep NEEDED");
    EXPECT_NE(needed.find("libvestagon_widgetkit.so"), std::string::npos) << needed;
    EXPECT_EQ(needed.find("kestrane"), std::string::npos) << needed;
    EXPECT_EQ(needed.find("Kestrane"), std::string::npos) << needed;

    // The program's types are named after their files; none may be what the plug-in needs from outside.
    std::set<std::string> programTypes;
    for (const auto& e : std::filesystem::recursive_directory_iterator(VESTAGON_SOURCE_DIR "/Kestrane"))
        if (e.path().extension() == ".h") programTypes.insert(e.path().stem().string());
    ASSERT_GT(programTypes.size(), 20u);
    auto undefined = commandOutput("nm -D -C --undefined-only '" + plugin + "'");
    ASSERT_FALSE(undefined.empty());
    for (const auto& type : programTypes)
        EXPECT_EQ(undefined.find("vestagon::" + type + "::"), std::string::npos) << type;
    std::smatch m;
    EXPECT_FALSE(std::regex_search(undefined, m, std::regex("vestagon::(Kestrane\\w*)"))) << m.str();
    // And it exports its one entry point.
    EXPECT_NE(commandOutput("nm -D --defined-only '" + plugin + "'").find("vestagon_widget_bundle"), std::string::npos);
}

}  // namespace
