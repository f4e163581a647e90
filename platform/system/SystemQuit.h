#pragma once
// Whether a quit request is the system's (a shut-down, restart or logout), which the guard lets through
// without the owner proof. On Linux the system asks by a SIGTERM from the init process (pid 1) or from this
// user's service manager, or by logind's PrepareForShutdown. A quit whose sender cannot be identified is
// not the system's.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/TerminationSignals.h"

namespace platform {

struct SystemQuit {
    /// loginWindow: the system itself (init, the user's service manager, logind).
    enum class Sender { loginWindow, other, unknown };

    /// What is known of a process: the file it runs (/proc/<pid>/exe) and its real user.
    struct Process {
        std::string exe;
        uid_t uid = 0;
    };
    /// The processes, and the files the service manager runs from: pid 1's, this user's manager's, and the
    /// installed service manager. A process's name proves nothing (any process can take any name).
    struct ProcessTable {
        std::function<std::optional<Process>(pid_t)> find;
        std::vector<std::string> serviceManagers;
    };

    /// The sender of a termination signal. SIGTERM from pid 1, or from a process of this user that runs the
    /// service manager's file (the user's service manager), is the system's; from any other process, other;
    /// a signal with no sending process (the kernel, a terminal), unknown.
    static Sender signalSender(const TerminationRequest& request, uid_t ownUid, const ProcessTable& processes);
    /// logind's PrepareForShutdown: the system's when sent by the bus name that owns org.freedesktop.login1.
    static Sender shutdownSender(std::string_view busSender, std::string_view login1Owner);

    /// A SIGTERM (the system's quit reason) whose sender is the system. Other signals are never the
    /// system's. A SIGTERM from anyone else is logged and refused.
    static bool fromSystem(const TerminationRequest& request, uid_t ownUid, const ProcessTable& processes);
    /// The same for logind's PrepareForShutdown(true).
    static bool fromSystem(std::string_view busSender, std::string_view login1Owner);

    /// Processes as /proc (or a folder laid out like it) shows them. The service manager's files are those
    /// pid 1 and $MANAGERPID (when it is this user's) run, and those of `installed` that exist.
    static ProcessTable procLookup(const std::filesystem::path& proc = "/proc",
                                   const std::vector<std::filesystem::path>& installed = {"/usr/lib/systemd/systemd",
                                                                                          "/lib/systemd/systemd"});
};

std::string_view text(SystemQuit::Sender sender);

/// The audit session id of this process (/proc/self/sessionid), or none when it cannot be read or the
/// process is in no audit session (4294967295).
std::optional<std::int32_t> auditSessionID(const std::filesystem::path& file = "/proc/self/sessionid");

}  // namespace platform
