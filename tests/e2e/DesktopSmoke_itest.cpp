// The private desktop itself, and the real program on it seen from outside: its tray item on the status
// notifier watcher, and its windows on the accessibility bus the way assistive technology sees them.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "platform/foundation/Files.h"
#include "tests/support/PrivateDesktop.h"

namespace {

using testsupport::readText;
using testsupport::waitFor;

bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

TEST(PrivateDesktopTest, ComesUpWholeAndGoesDownByItsProcessIds) {
    pid_t sessionDaemon = -1, systemDaemon = -1, watcher = -1;
    const char* before = ::getenv("XDG_CONFIG_HOME");
    const std::string configBefore = before ? before : "(unset)";
    {
        testsupport::PrivateDesktop desktop;
        if (desktop.missing()) GTEST_SKIP() << *desktop.missing();
        sessionDaemon = desktop.sessionBus().daemonPid();
        systemDaemon = desktop.systemBus().daemonPid();
        watcher = desktop.statusWatcher();
        EXPECT_NE(::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
        EXPECT_STREQ(::getenv("QT_QPA_PLATFORM"), "offscreen");
        EXPECT_STREQ(::getenv("XDG_CONFIG_HOME"), (desktop.home() / "config").c_str());

        // The session's lock state follows Lock and Unlock, as the guard reads it.
        auto lockedHint = [&] {
            return desktop.run("dbus-send --bus='" + desktop.systemBus().address() +
                               "' --print-reply --dest=org.freedesktop.login1 /org/freedesktop/login1/session/c1 "
                               "org.freedesktop.DBus.Properties.Get string:org.freedesktop.login1.Session "
                               "string:LockedHint 2>&1");
        };
        ASSERT_TRUE(desktop.lock());
        EXPECT_NE(lockedHint().find("boolean true"), std::string::npos) << lockedHint();
        ASSERT_TRUE(desktop.unlock());
        EXPECT_NE(lockedHint().find("boolean false"), std::string::npos) << lockedHint();

        // The Info file sends the program to the loopback service.
        EXPECT_NE(readText(desktop.infoFile()).find(desktop.service().baseURL()), std::string::npos);
        EXPECT_EQ(
            desktop.run("/usr/bin/python3 -c \"import urllib.request, urllib.error\ntry: urllib.request.urlopen('" +
                        desktop.service().baseURL() +
                        "nowhere')\nexcept urllib.error.HTTPError as e: print(e.code, end='')\""),
            "404");
        EXPECT_TRUE(alive(sessionDaemon) && alive(systemDaemon) && alive(watcher));
    }
    EXPECT_FALSE(alive(sessionDaemon));
    EXPECT_FALSE(alive(systemDaemon));
    EXPECT_FALSE(alive(watcher));
    const char* after = ::getenv("XDG_CONFIG_HOME");
    EXPECT_EQ(after ? after : "(unset)", configBefore);
}

TEST(DesktopSmokeTest, ATrayItemOpensAWindowThatAssistiveTechnologyFindsAndCloses) {
    testsupport::PrivateDesktop desktop({.x11 = true, .accessibility = true});
    if (desktop.missing()) GTEST_SKIP() << *desktop.missing();
    // An owner who finished setting up: the first start's clean-up and onboarding stay out of the way.
    ASSERT_TRUE(platform::writeFileAtomically(desktop.configFolder() / "com.quorix.vestagon.json",
                                              std::string_view(R"({"onboarded": true})")));

    pid_t program = desktop.startProgram({"--login-item"});
    auto watcherLog = [&] { return desktop.sessionBus().serviceLog(desktop.statusWatcher()); };
    ASSERT_TRUE(waitFor([&] { return watcherLog().find("RegisterStatusNotifierItem") != std::string::npos; }, 30))
        << readText(desktop.programLog(program));
    std::smatch m;
    auto log = watcherLog();
    ASSERT_TRUE(std::regex_search(log, m, std::regex("RegisterStatusNotifierItem \"([^\"]+)\"")));
    const std::string item = m[1];

    auto tray = [&](const std::string& command) {
        return desktop.run("/usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/support/dbusmock/tray_probe.py '" +
                           desktop.sessionBus().address() + "' '" + item + "' " + command + " 2>&1");
    };
    auto atspi = [&](const std::string& command) {
        return desktop.run("/usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/support/atspi_probe.py " + command +
                           " 2>&1");
    };
    EXPECT_NE(tray("menu").find("Report a problem…\n"), std::string::npos) << tray("menu");
    ASSERT_EQ(tray("click 'Report a problem…'"), "clicked\n");
    // Assistive technology sees the host's windows as frames, by their titles.
    ASSERT_EQ(atspi("find Vestagon frame 'Report a problem' 20"), "found\n") << readText(desktop.programLog(program));
    EXPECT_EQ(atspi("press Vestagon Done"), "pressed\n");
    EXPECT_EQ(atspi("gone Vestagon frame 'Report a problem' 10"), "gone\n");

    // Qt's accessibility bridge leaves allocations the leak checker reports at exit; the program still
    // ends on SIGTERM.
    EXPECT_TRUE(desktop.stopProgram(program)) << readText(desktop.programLog(program));
}

}  // namespace
