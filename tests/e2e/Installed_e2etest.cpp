// The program as `cmake --install` puts it in place: installed under the private desktop's ~/.local, it is
// started by the session bus for a link before it ever ran, and once turned on it writes its autostart entry
// pointing at the installed program. The widget host runs from the same folder through its run path. The
// build folder's programs, started beside the install, leave its entries alone.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/GuardedProgram.h"

namespace {

namespace fs = std::filesystem;
using testsupport::GuardedProgram;
using testsupport::PrivateDesktop;
using testsupport::readText;
using testsupport::shellQuoted;

// The process that owns `name` on the desktop's session bus; -1 while nobody does.
pid_t ownerOf(PrivateDesktop& desktop, const std::string& name) {
    auto reply = desktop.run(
        "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
        "org.freedesktop.DBus.GetConnectionUnixProcessID string:" +
        name + " 2>/dev/null");
    auto at = reply.find("uint32 ");
    return at == std::string::npos ? -1 : static_cast<pid_t>(std::stol(reply.substr(at + 7)));
}

std::string commandLine(pid_t pid) {
    auto text = readText("/proc/" + std::to_string(pid) + "/cmdline");
    for (auto& c : text)
        if (c == '\0') c = ' ';
    return text;
}

class InstalledProgram : public ::testing::Test {
protected:
    void SetUp() override {
        desktop = std::make_unique<PrivateDesktop>(
            PrivateDesktop::Options{.x11 = true, .accessibility = true, .activation = true});
        if (auto why = GuardedProgram::missing(*desktop)) GTEST_SKIP() << *why;
        prefix = desktop->home() / ".local";
        auto out = desktop->run(shellQuoted(VESTAGON_CMAKE) + " --install " + shellQuoted(VESTAGON_BINARY_DIR) +
                                " --prefix " + shellQuoted(prefix.string()) + " 2>&1; echo \"exit $?\"");
        ASSERT_NE(out.find("exit 0\n"), std::string::npos) << out;
        program = prefix / "lib" / "vestagon" / "Vestagon";
    }

    void TearDown() override {
        // A copy the bus started is no child of the test: it is stopped by its id.
        if (activated > 0) {
            ::kill(activated, SIGKILL);
            testsupport::waitFor([&] { return ::kill(activated, 0) != 0; }, 10);
        }
    }

    std::unique_ptr<PrivateDesktop> desktop;
    fs::path prefix;
    fs::path program;
    pid_t activated = -1;
};

TEST_F(InstalledProgram, PutsTheProgramItsEntriesAndTheWidgetHostUnderThePrefix) {
    for (const char* file :
         {"lib/vestagon/Vestagon", "lib/vestagon/Vestagon.info.json", "lib/vestagon/vestagon-widgets",
          "lib/vestagon/libKestraneWidgets.so", "lib/vestagon/libvestagon_widgetkit.so",
          "lib/vestagon/libvestagon_clipplayer.so", "lib/vestagon/vestagon-clip-writer",
          "lib/vestagon/vestagon-handler-lookup", "share/icons/hicolor/scalable/apps/com.quorix.vestagon.svg"})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    EXPECT_EQ(fs::canonical(prefix / "bin" / "vestagon").string(), fs::canonical(program).string());
    EXPECT_EQ(fs::canonical(prefix / "bin" / "vestagon-widgets").string(),
              fs::canonical(prefix / "lib/vestagon/vestagon-widgets").string());

    auto entry = readText(prefix / "share/applications/com.quorix.vestagon.desktop");
    EXPECT_NE(entry.find("\nExec=" + program.string() + " %u\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/vestagon;\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nDBusActivatable=true\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=com.quorix.vestagon\n"), std::string::npos) << entry;
    // The desktop finds a link's handler through the folder's cache.
    auto cache = readText(prefix / "share/applications/mimeinfo.cache");
    EXPECT_NE(cache.find("\nx-scheme-handler/vestagon=com.quorix.vestagon.desktop;"), std::string::npos) << cache;
    EXPECT_EQ(readText(prefix / "share/dbus-1/services/com.quorix.vestagon.service"),
              "[D-BUS Service]\nName=com.quorix.vestagon\nExec=" + program.string() + " --gapplication-service\n");
    auto widgets = readText(prefix / "share/applications/com.quorix.vestagon.widgets.desktop");
    EXPECT_NE(widgets.find("\nExec=" + (prefix / "lib/vestagon/vestagon-widgets").string() + "\n"), std::string::npos)
        << widgets;

    // The host and its plug-in find the widget kit beside them, not in the build tree.
    for (const char* file : {"lib/vestagon/vestagon-widgets", "lib/vestagon/libKestraneWidgets.so"}) {
        auto dynamic = desktop->run("readelf -d " + shellQuoted((prefix / file).string()) + " 2>&1");
        EXPECT_NE(dynamic.find("[$ORIGIN]"), std::string::npos) << file << "\n" << dynamic;
        EXPECT_EQ(dynamic.find(VESTAGON_BINARY_DIR), std::string::npos) << file << "\n" << dynamic;
    }
    auto pictures = desktop->home() / "widget-pictures";
    fs::create_directories(pictures);
    auto out = desktop->run(shellQuoted((prefix / "bin/vestagon-widgets").string()) +
                            " --family small --scheme light --snapshot " + shellQuoted(pictures.string()) +
                            " 2>&1; echo \"exit $?\"");
    EXPECT_NE(out.find("exit 0\n"), std::string::npos) << out;
    EXPECT_FALSE(fs::is_empty(pictures)) << out;
}

TEST_F(InstalledProgram, TheWidgetHostDrawsWithTheInstalledTypefaceAndEndsCleanly) {
    const auto fonts = prefix / "share" / "vestagon" / "fonts";
    if (!fs::exists(fonts / "PlusJakartaSans_400Regular.ttf"))
        GTEST_SKIP() << "the build was configured without the brand typeface (scripts/install-fonts)";
    // Nothing in the per-user cache: the faces can only come from the install.
    testsupport::ScopedEnv cache("VESTAGON_CACHE", (desktop->home() / "empty-cache").string());
    testsupport::ScopedEnv installed("VESTAGON_E2E_PROGRAM", (prefix / "bin" / "vestagon-widgets").string());
    auto snapshot = [&](const std::string& name) {
        auto folder = desktop->home() / name;
        fs::create_directories(folder);
        pid_t pid = desktop->startProgram({"--family", "medium", "--scheme", "light", "--snapshot", folder.string()});
        // Signal 0 sends nothing: it waits for the snapshot's own end.
        EXPECT_EQ(desktop->stopProgram(pid, 0, 60), 0) << readText(desktop->programLog(pid));
        return std::pair{readText(desktop->programLog(pid)), readText(folder / "medium-light.png")};
    };
    int faces = 0;
    for (const auto& file : fs::directory_iterator(fonts)) faces += file.path().extension() == ".ttf";
    auto [withFaces, drawn] = snapshot("with-typeface");
    EXPECT_NE(withFaces.find("widget host: " + std::to_string(faces) + " faces of the brand typeface"),
              std::string::npos)
        << withFaces;
    fs::rename(fonts, desktop->home() / "fonts-set-aside");
    auto [withoutFaces, drawnWithout] = snapshot("without-typeface");
    EXPECT_NE(withoutFaces.find("widget host: 0 faces of the brand typeface"), std::string::npos) << withoutFaces;
    ASSERT_FALSE(drawn.empty());
    ASSERT_FALSE(drawnWithout.empty());
    EXPECT_NE(drawn, drawnWithout) << "the installed typeface changed nothing drawn";
    fs::rename(desktop->home() / "fonts-set-aside", fonts);

    // Shown on the desktop, the installed host ends with 0 when asked to end.
    auto texts = desktop->home() / "texts.txt";
    pid_t shown = desktop->startProgram({"--family", "medium", "--texts", texts.string()});
    ASSERT_TRUE(testsupport::waitFor([&] { return !readText(texts).empty(); }, 30))
        << readText(desktop->programLog(shown));
    EXPECT_EQ(desktop->stopProgram(shown, SIGTERM, 20), 0) << readText(desktop->programLog(shown));
}

TEST_F(InstalledProgram, IsStartedByTheBusForALink) {
    GuardedProgram driver(*desktop);
    // Nothing of the program runs and nothing of it is registered but what the install put in place: the link
    // goes to the installed entry, and the bus starts the installed program to take it.
    testsupport::ScopedEnv dataDirs("XDG_DATA_DIRS", (prefix / "share").string() + ":/usr/local/share:/usr/share");
    ASSERT_EQ(ownerOf(*desktop, "com.quorix.vestagon"), -1);
    ASSERT_TRUE(driver.openLink("vestagon://turn-on"))
        << driver.failure() << desktop->run("gio mime x-scheme-handler/vestagon 2>&1");
    ASSERT_TRUE(testsupport::waitFor([&] { return (activated = ownerOf(*desktop, "com.quorix.vestagon")) > 0; }, 40))
        << "the bus started no program for the link\n"
        << readText(desktop->sessionBus().folder() / "dbus-daemon.log");
    EXPECT_EQ(fs::canonical("/proc/" + std::to_string(activated) + "/exe").string(), fs::canonical(program).string());
    EXPECT_NE(commandLine(activated).find("--gapplication-service"), std::string::npos) << commandLine(activated);
    // The link reached it: "turn-on" asks for a confirmation in a window of its own.
    EXPECT_TRUE(driver.find("push button", "Turn on Vestagon", 30)) << driver.failure();
    ::kill(activated, SIGTERM);
    ASSERT_TRUE(testsupport::waitFor([&] { return ::kill(activated, 0) != 0; }, 20)) << "the started copy did not end";
    activated = -1;
}

TEST_F(InstalledProgram, ABuildFolderRunLeavesTheInstalledEntriesAsTheyAre) {
    // The install went to ~/.local, whose share/ is the user's data folder, where the programs write their entries.
    testsupport::ScopedEnv dataHome("XDG_DATA_HOME", (prefix / "share").string());
    const std::vector<fs::path> entries{prefix / "share/applications/com.quorix.vestagon.desktop",
                                        prefix / "share/applications/com.quorix.vestagon.widgets.desktop",
                                        prefix / "share/dbus-1/services/com.quorix.vestagon.service"};
    std::vector<std::string> installed;
    for (const auto& entry : entries) installed.push_back(readText(entry));

    GuardedProgram driver(*desktop);
    ASSERT_TRUE(driver.start()) << driver.failure();
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return driver.log().find("start: the desktop's entry starts the installed copy") != std::string::npos; },
        20))
        << driver.log();
    testsupport::ScopedEnv host("VESTAGON_E2E_PROGRAM", VESTAGON_WIDGETS_DIR "/vestagon-widgets");
    auto texts = desktop->home() / "texts.txt";
    pid_t widgets = desktop->startProgram({"--family", "small", "--texts", texts.string()});
    ASSERT_TRUE(testsupport::waitFor([&] { return !readText(texts).empty(); }, 30))
        << readText(desktop->programLog(widgets));
    EXPECT_EQ(desktop->stopProgram(widgets, SIGTERM, 20), 0) << readText(desktop->programLog(widgets));
    EXPECT_NE(readText(desktop->programLog(widgets)).find("the launcher's entry starts the installed copy"),
              std::string::npos)
        << readText(desktop->programLog(widgets));

    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(readText(entries[i]), installed[i]) << entries[i];
}

TEST_F(InstalledProgram, WritesItsAutostartEntryOnceTurnedOn) {
    GuardedProgram driver(*desktop);
    // The installed program, started as the desktop's launcher does, set up and turned on.
    testsupport::ScopedEnv installed("VESTAGON_E2E_PROGRAM", program.string());
    const auto entry = desktop->home() / "config" / "autostart" / "com.quorix.vestagon.desktop";
    ASSERT_TRUE(driver.startGuarded()) << driver.failure();
    ASSERT_TRUE(testsupport::waitFor([&] { return fs::exists(entry); }, 20)) << "no autostart entry\n" << driver.log();
    auto text = readText(entry);
    EXPECT_NE(text.find("\nExec=" + program.string() + " --login-item\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
}

}  // namespace
