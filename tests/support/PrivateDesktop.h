#pragma once
// A whole desktop for one test, private and torn down by process ids: the user's folders, a session and a
// system bus, logind (python3-dbusmock; the user's session "c1" with Lock, Unlock and its LockedHint), the
// notification daemon and UPower (dbusmock templates), the host name service and the status notifier
// watcher (our own mocks in dbusmock/), gnome-keyring-daemon unlocked with a non-empty password, and the
// loopback web service with its standard routes, which the program reaches through the Info file's service
// base. On request also Xvfb (else Qt's offscreen platform), a window manager on it, and the accessibility
// bus (AT-SPI).
//
//   testsupport::PrivateDesktop desktop({.x11 = true, .accessibility = true});
//   if (desktop.missing()) GTEST_SKIP() << *desktop.missing();
//   pid_t program = desktop.startProgram();
//   desktop.lock(); desktop.unlock();
//
// The environment variables point at the desktop for the life of the object, so that the programs a test
// starts meanwhile see it; a test program makes one desktop at a time. Teardown runs in reverse: the
// programs started here (SIGTERM, then SIGKILL), the display, the mocks, the keyring, the buses, the folders.
// Main thread only.
#include <sys/types.h>

#include <csignal>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcesses.h"
#include "tests/support/FakeWebService.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempDir.h"

namespace testsupport {

class PrivateDesktop {
public:
    struct Options {
        bool x11 = false;            // an Xvfb display; else QT_QPA_PLATFORM=offscreen
        bool accessibility = false;  // the AT-SPI bus, with Qt's bridge always on (needs x11)
        bool windowManager = false;  // openbox on the display (needs x11): frames, focus and stacking as on a desktop
        /// The session bus starts services from the files in activationFolder(), as a desktop's bus starts
        /// those installed under ~/.local.
        bool activation = false;
    };

    /// Brings everything up; a missing piece stops there and is named by missing().
    explicit PrivateDesktop(Options options);
    PrivateDesktop() : PrivateDesktop(Options{}) {}
    ~PrivateDesktop();
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    /// Why the desktop is not whole on this machine (a program not installed, a service that did not
    /// start); none when every piece asked for is up. A test skips with this reason.
    const std::optional<std::string>& missing() const { return missing_; }

    const std::filesystem::path& home() const { return home_.path(); }
    /// $XDG_CONFIG_HOME/Vestagon: the settings suites.
    std::filesystem::path configFolder() const { return home() / "config" / "Vestagon"; }
    /// $XDG_DATA_HOME/Vestagon: state.json, photos, outbox, transfers.
    std::filesystem::path dataFolder() const { return home() / "data" / "Vestagon"; }
    /// ~/.local/share/dbus-1/services: the session bus's service files when the desktop has activation.
    std::filesystem::path activationFolder() const { return home() / ".local" / "share" / "dbus-1" / "services"; }
    /// The Info file the programs started here read (the service base points at the web service).
    std::filesystem::path infoFile() const { return home() / "Vestagon.info.json"; }

    PrivateBus& sessionBus() { return *session_; }
    PrivateBus& systemBus() { return *system_; }
    FakeWebService& service() { return service_; }
    /// ":<n>" when the desktop has an X display.
    const std::optional<std::string>& display() const { return display_; }
    /// The status notifier watcher's process (its log names the items that registered).
    pid_t statusWatcher() const { return watcher_; }
    pid_t notificationDaemon() const { return notifications_; }
    /// The keyring daemon's process (SIGSTOP makes a Secret Service that is on the bus but does not answer).
    pid_t keyringDaemon() const { return keyring_ ? keyring_->pid() : -1; }

    /// A method call on the system bus's logind mock through dbus-send; true when it was answered.
    bool logind(const std::string& path, const std::string& interface, const std::string& method,
                const std::vector<std::string>& args = {}) const;
    /// The session's Lock and Unlock signals, with LockedHint set as the real service does.
    bool lock() const;
    bool unlock() const;

    /// Starts the program binary with `args` (this build's, or the one $VESTAGON_E2E_PROGRAM names); its
    /// standard error goes to programLog(pid).
    pid_t startProgram(const std::vector<std::string>& args = {});
    std::filesystem::path programLog(pid_t pid) const;
    /// Ends a program started here by its id: `signal`, then SIGKILL after `seconds`; its exit status
    /// (128 + signal when a signal ended it), none when it could not be reaped.
    std::optional<int> stopProgram(pid_t pid, int signal = SIGTERM, double seconds = 10);

    /// A shell command's standard output, run with the desktop's environment.
    std::string run(const std::string& command) const { return commandOutput(command); }

private:
    bool need(const std::filesystem::path& program, const char* what);
    bool bringUp(const Options& options);
    bool startDisplay();
    bool startAccessibility();
    bool startWindowManager();
    void writeInfoFile();

    TempDir home_;
    std::optional<std::string> missing_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
    std::unique_ptr<PrivateBus> system_;
    std::unique_ptr<PrivateBus> session_;
    std::unique_ptr<PrivateKeyring> keyring_;
    FakeWebService service_;
    ChildProcesses displayProcesses_;  // Xvfb
    std::optional<std::string> display_;
    ChildProcesses programs_;  // ends before the display
    std::map<pid_t, std::filesystem::path> programLogs_;
    pid_t watcher_ = -1;
    pid_t notifications_ = -1;
};

}  // namespace testsupport
