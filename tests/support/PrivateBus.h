#pragma once
// A private D-Bus bus for one test program, and the services tests start on it.
//
//   testsupport::PrivateBus bus;                       // session bus; DBUS_SESSION_BUS_ADDRESS points at it
//   testsupport::PrivateKeyring keyring(bus);          // gnome-keyring's Secret Service, login keyring unlocked
//
//   testsupport::PrivateBus system(testsupport::PrivateBus::Kind::system);   // DBUS_SYSTEM_BUS_ADDRESS
//   system.startMockTemplate("logind");                // python3-dbusmock's template on that bus
//   system.waitForName("org.freedesktop.login1");
//
// Everything started here runs in its own process group and is stopped (SIGTERM, then SIGKILL) when the
// object that started it ends; the environment variable is restored then. What a program leaves running
// (a bus kept to the end, a set-up that failed) is stopped and its folder removed when the program exits or
// terminates; a program that is killed or crashes takes its processes with it (each is killed when the thread
// that started it ends, so start them on the test's own thread), and the next bus removes its folders. Libraries that
// keep one connection per process (GDBus, QtDBus) connect to the first bus they see, so a test program makes its bus
// once, before anything connects, and keeps it to the end (a test environment or a suite fixture).
#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempDir.h"

namespace testsupport {

class PrivateBus {
public:
    enum class Kind { session, system };

    /// Starts dbus-daemon on a private socket and points the bus kind's environment variable at it.
    /// Throws std::runtime_error when the daemon does not start.
    explicit PrivateBus(Kind kind = Kind::session);
    /// The same, with these folders of service files for activation (the services start with the daemon's
    /// environment, which is this process's when the bus is made).
    PrivateBus(Kind kind, const std::vector<std::filesystem::path>& serviceFolders);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    Kind kind() const { return kind_; }
    const std::string& address() const { return address_; }
    /// The bus daemon's process id.
    pid_t daemonPid() const { return daemon_; }
    /// "DBUS_SESSION_BUS_ADDRESS" or "DBUS_SYSTEM_BUS_ADDRESS".
    const char* addressVariable() const;
    /// A private folder that lives as long as the bus (logs of the services are written there).
    const std::filesystem::path& folder() const { return dir_.path(); }

    using Environment = std::vector<std::pair<std::string, std::string>>;

    /// Starts a program with this bus in its environment, plus `env`. `input` is written to its standard
    /// input, which is then closed; its output goes to `<folder>/<name>.log`. Returns its process id.
    pid_t startService(const std::vector<std::string>& argv, const Environment& env = {},
                       const std::string& input = {});
    /// Stops a service started here (its whole process group) and waits for it.
    void stopService(pid_t pid);
    /// True once `name` has an owner on this bus; false after `seconds`.
    bool waitForName(const std::string& name, double seconds = 10) const;
    /// Starts `/usr/bin/python3 -m dbusmock --template <name>` on this bus, with its JSON parameters.
    pid_t startMockTemplate(const std::string& name, const std::string& parametersJson = {});
    /// The text a service wrote so far (its log file).
    std::string serviceLog(pid_t pid) const;

private:
    Kind kind_;
    TempDir dir_;
    std::string address_;
    pid_t daemon_ = -1;
    std::vector<pid_t> services_;
    std::unique_ptr<ScopedEnv> env_;
};

/// gnome-keyring-daemon's Secret Service on a private session bus, with a private HOME and data folder so
/// that no real keyring is touched. Its login keyring is created and unlocked with `password`.
class PrivateKeyring {
public:
    explicit PrivateKeyring(PrivateBus& bus, const std::string& password = "vestagon-test-keyring");
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    pid_t pid() const { return pid_; }
    const std::filesystem::path& home() const { return home_.path(); }

private:
    PrivateBus& bus_;
    TempDir home_;
    pid_t pid_ = -1;
};

}  // namespace testsupport
