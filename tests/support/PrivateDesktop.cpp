#include "tests/support/PrivateDesktop.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/foundation/Files.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// The program binary of this build tree, or the one $VESTAGON_E2E_PROGRAM names (the figures run the
// optimised build's program on the same desktop).
std::string programPath() {
    const char* chosen = std::getenv("VESTAGON_E2E_PROGRAM");
    return chosen && *chosen ? std::string(chosen) : std::string(VESTAGON_BINARY_DIR "/Kestrane/app/Vestagon");
}

}  // namespace

PrivateDesktop::PrivateDesktop(Options options) {
    if (!bringUp(options) && !missing_) missing_ = "the private desktop did not come up";
}

PrivateDesktop::~PrivateDesktop() {
    for (auto it = programLogs_.rbegin(); it != programLogs_.rend(); ++it) (void)stopProgram(it->first);
    service_.stop();
}

bool PrivateDesktop::need(const fs::path& program, const char* what) {
    if (::access(program.c_str(), X_OK) == 0) return true;
    missing_ = std::string(what) + " is not installed (" + program.string() + ")";
    return false;
}

bool PrivateDesktop::bringUp(const Options& options) {
    if (!need("/usr/bin/dbus-daemon", "dbus-daemon") || !need("/usr/bin/python3", "python3") ||
        !need("/usr/bin/gnome-keyring-daemon", "gnome-keyring-daemon") || !need("/usr/bin/dbus-send", "dbus-send"))
        return false;
    if (commandOutput("/usr/bin/python3 -c 'import dbusmock; print(1)' 2>/dev/null") != "1\n") {
        missing_ = "python3-dbusmock is not installed";
        return false;
    }
    if (options.x11 && !need("/usr/bin/Xvfb", "Xvfb")) return false;
    if (options.windowManager && (!options.x11 || !need("/usr/bin/openbox", "openbox"))) {
        if (!missing_) missing_ = "a window manager needs an X display";
        return false;
    }
    if (options.accessibility) {
        if (!options.x11) {
            missing_ = "the accessibility bus needs an X display (Qt's offscreen platform has no AT-SPI bridge)";
            return false;
        }
        if (!need("/usr/libexec/at-spi-bus-launcher", "at-spi2-core")) return false;
        if (commandOutput("/usr/bin/python3 -c 'import pyatspi; print(1)' 2>/dev/null") != "1\n") {
            missing_ = "python3-pyatspi is not installed";
            return false;
        }
    }

    if (options.x11 && !startDisplay()) return false;
    // The programs started here belong to the logind mock's session "c1".
    std::vector<std::pair<std::string, std::string>> extra{{"VESTAGON_INFO_FILE", infoFile().string()},
                                                           {"XDG_SESSION_ID", "c1"}};
    if (display_) {
        extra.emplace_back("DISPLAY", *display_);
        extra.emplace_back("QT_QPA_PLATFORM", "xcb");
    } else {
        extra.emplace_back("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt's bridge registers with the accessibility bus as it would with a screen reader on.
    if (options.accessibility) extra.emplace_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    env_ = privateDesktop(home(), extra);
    fs::create_directories(configFolder());
    fs::create_directories(dataFolder());

    try {
        system_ = std::make_unique<PrivateBus>(PrivateBus::Kind::system);
        std::vector<fs::path> services;
        if (options.activation) {
            fs::create_directories(activationFolder());
            services.push_back(activationFolder());
        }
        session_ = std::make_unique<PrivateBus>(PrivateBus::Kind::session, services);
    } catch (const std::exception& e) {
        missing_ = std::string("a private bus did not start: ") + e.what();
        return false;
    }

    system_->startMockTemplate("logind");
    system_->startMockTemplate("upower");
    system_->startMockTemplate(VESTAGON_SOURCE_DIR "/tests/support/dbusmock/hostname1.py");
    notifications_ = session_->startMockTemplate("notification_daemon");
    watcher_ = session_->startMockTemplate(VESTAGON_SOURCE_DIR "/tests/support/dbusmock/statusnotifier.py");
    for (const auto& [bus, name] :
         {std::pair{system_.get(), "org.freedesktop.login1"}, std::pair{system_.get(), "org.freedesktop.UPower"},
          std::pair{system_.get(), "org.freedesktop.hostname1"},
          std::pair{session_.get(), "org.freedesktop.Notifications"},
          std::pair{session_.get(), "org.kde.StatusNotifierWatcher"}}) {
        if (!bus->waitForName(name, 20)) {
            missing_ = std::string(name) + " did not appear on its private bus";
            return false;
        }
    }
    if (!logind(
            "/org/freedesktop/login1", "org.freedesktop.DBus.Mock", "AddSession",
            {"string:c1", "string:seat0", "uint32:" + std::to_string(::getuid()), "string:tester", "boolean:true"})) {
        missing_ = "the logind mock did not take the session";
        return false;
    }
    try {
        keyring_ = std::make_unique<PrivateKeyring>(*session_);
    } catch (const std::exception& e) {
        missing_ = std::string("gnome-keyring-daemon did not start: ") + e.what();
        return false;
    }
    if (options.accessibility && !startAccessibility()) return false;
    if (options.windowManager && !startWindowManager()) return false;

    if (!service_.start()) {
        missing_ = "the loopback web service found no port";
        return false;
    }
    service_.addStandardRoutes();
    writeInfoFile();
    return true;
}

bool PrivateDesktop::startDisplay() {
    auto number = home() / "display";
    // -noreset: a server resets when its last client leaves, and a program started in that moment finds no display.
    displayProcesses_.spawn(
        {"sh", "-c",
         "exec Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x800x24 3>" + shellQuoted(number.string())},
        home() / "xvfb.log");
    if (!waitFor([&] { return readText(number).find('\n') != std::string::npos; }, 15)) {
        missing_ = "Xvfb did not start: " + readText(home() / "xvfb.log");
        return false;
    }
    auto text = readText(number);
    display_ = ":" + text.substr(0, text.find('\n'));
    return true;
}

bool PrivateDesktop::startAccessibility() {
    // The launcher starts the accessibility bus (a dbus-daemon of its own, in the launcher's process group)
    // and says where it is on the session bus and on the display.
    session_->startService({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"});
    if (!session_->waitForName("org.a11y.Bus", 20)) {
        missing_ = "the accessibility bus launcher did not come up";
        return false;
    }
    return true;
}

bool PrivateDesktop::startWindowManager() {
    // openbox runs its start-up command once it manages the screen.
    auto ready = home() / "window-manager-ready";
    displayProcesses_.spawn({"openbox", "--startup", "touch " + shellQuoted(ready.string())}, home() / "openbox.log");
    if (!waitFor([&] { return fs::exists(ready); }, 15)) {
        missing_ = "openbox did not start: " + readText(home() / "openbox.log");
        return false;
    }
    return true;
}

void PrivateDesktop::writeInfoFile() {
    std::string base = service_.baseURL();
    std::string text = R"({"CFBundleIdentifier": "com.quorix.vestagon", "CFBundleName": "Vestagon",)"
                       R"( "CFBundleExecutable": "Vestagon", "CFBundleShortVersionString": "1.0.0",)"
                       R"( "CFBundleVersion": "1", "AlertsBaseURL": ")" +
                       base +
                       R"(", "GoogleClientID": "", "VestagonDistribution": "direct",)"
                       R"( "VestagonSupportAddress": "support@vestagon.app"})";
    (void)platform::writeFileAtomically(infoFile(), std::string_view(text));
}

bool PrivateDesktop::logind(const std::string& path, const std::string& interface, const std::string& method,
                            const std::vector<std::string>& args) const {
    std::string command = "dbus-send --bus=" + shellQuoted(system_->address()) +
                          " --print-reply --dest=org.freedesktop.login1 " + path + " " + interface + "." + method;
    for (const auto& arg : args) command += " " + shellQuoted(arg);
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool PrivateDesktop::lock() const {
    const std::string session = "/org/freedesktop/login1/session/c1";
    return logind(session, "org.freedesktop.login1.Session", "Lock") &&
           logind(session, "org.freedesktop.login1.Session", "SetLockedHint", {"boolean:true"});
}

bool PrivateDesktop::unlock() const {
    const std::string session = "/org/freedesktop/login1/session/c1";
    return logind(session, "org.freedesktop.login1.Session", "SetLockedHint", {"boolean:false"}) &&
           logind(session, "org.freedesktop.login1.Session", "Unlock");
}

pid_t PrivateDesktop::startProgram(const std::vector<std::string>& args) {
    std::vector<std::string> argv{programPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    fs::path log = home() / ("program-" + std::to_string(programLogs_.size() + 1) + ".log");
    pid_t pid = programs_.spawn(argv, log);
    programLogs_[pid] = log;
    return pid;
}

fs::path PrivateDesktop::programLog(pid_t pid) const {
    auto it = programLogs_.find(pid);
    return it == programLogs_.end() ? fs::path() : it->second;
}

std::optional<int> PrivateDesktop::stopProgram(pid_t pid, int signal, double seconds) {
    int status = 0;
    pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped == 0) {
        ::kill(pid, signal);
        bool ended = waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, seconds);
        if (!ended) {
            ::kill(pid, SIGKILL);
            if (::waitpid(pid, &status, 0) != pid) return std::nullopt;
        }
    } else if (reaped != pid) {
        return std::nullopt;  // reaped before, or not a child of ours
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace testsupport
