#include "platform/system/SystemQuit.h"

#include <csignal>
#include <fstream>
#include <sstream>

#include "platform/foundation/Logger.h"

namespace platform {

namespace {

const Logger& watchLog() {
    static const Logger logger("watch");
    return logger;
}

bool logRefused(SystemQuit::Sender sender) {
    if (sender == SystemQuit::Sender::loginWindow) return true;
    watchLog().notice("quit claiming a system reason, sender {}", Public(text(sender)));
    return false;
}

}  // namespace

std::string_view text(SystemQuit::Sender sender) {
    switch (sender) {
        case SystemQuit::Sender::loginWindow: return "loginWindow";
        case SystemQuit::Sender::other: return "other";
        case SystemQuit::Sender::unknown: return "unknown";
    }
    return "unknown";
}

SystemQuit::Sender SystemQuit::signalSender(const TerminationRequest& request, uid_t ownUid,
                                            const ProcessLookup& lookup) {
    // Only a signal sent by a process (kill, sigqueue) names its sender.
    if ((request.code != SI_USER && request.code != SI_QUEUE) || request.senderPid <= 0) return Sender::unknown;
    if (request.senderPid == 1) return Sender::loginWindow;
    auto process = lookup ? lookup(request.senderPid) : std::nullopt;
    if (!process) return Sender::unknown;
    if (process->name == "systemd" && process->uid == ownUid && request.senderUid == ownUid)
        return Sender::loginWindow;
    return Sender::other;
}

SystemQuit::Sender SystemQuit::shutdownSender(std::string_view busSender, std::string_view login1Owner) {
    if (busSender.empty()) return Sender::unknown;
    if (!login1Owner.empty() && busSender == login1Owner) return Sender::loginWindow;
    return Sender::other;
}

bool SystemQuit::fromSystem(const TerminationRequest& request, uid_t ownUid, const ProcessLookup& lookup) {
    if (request.signal != SIGTERM) return false;
    return logRefused(signalSender(request, ownUid, lookup));
}

bool SystemQuit::fromSystem(std::string_view busSender, std::string_view login1Owner) {
    return logRefused(shutdownSender(busSender, login1Owner));
}

SystemQuit::ProcessLookup SystemQuit::procLookup(std::filesystem::path proc) {
    return [proc = std::move(proc)](pid_t pid) -> std::optional<Process> {
        std::filesystem::path dir = proc / std::to_string(pid);
        std::ifstream comm(dir / "comm");
        std::ifstream status(dir / "status");
        if (!comm || !status) return std::nullopt;
        Process process;
        std::getline(comm, process.name);
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Uid:", 0) != 0) continue;
            std::istringstream fields(line.substr(4));
            long long real = -1;
            if (!(fields >> real) || real < 0) return std::nullopt;
            process.uid = static_cast<uid_t>(real);
            return process;
        }
        return std::nullopt;
    };
}

std::optional<std::int32_t> auditSessionID(const std::filesystem::path& file) {
    std::ifstream in(file);
    unsigned long long id = 0;
    if (!in || !(in >> id)) return std::nullopt;
    if (id == 4294967295ULL || id > 4294967295ULL) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(id));
}

}  // namespace platform
