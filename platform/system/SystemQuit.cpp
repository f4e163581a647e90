#include "platform/system/SystemQuit.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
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

/// The file a process runs, as the kernel names it; none when it can't be read (a kernel thread, a process
/// that is gone, or one we may not look at).
std::optional<std::string> executableOf(const std::filesystem::path& dir) {
    char buffer[4096];
    ssize_t n = ::readlink((dir / "exe").c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::optional<uid_t> realUserOf(const std::filesystem::path& dir) {
    std::ifstream status(dir / "status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Uid:", 0) != 0) continue;
        std::istringstream fields(line.substr(4));
        long long real = -1;
        if (!(fields >> real) || real < 0) return std::nullopt;
        return static_cast<uid_t>(real);
    }
    return std::nullopt;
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
                                            const ProcessTable& processes) {
    // Only a signal sent by a process (kill, sigqueue) names its sender.
    if ((request.code != SI_USER && request.code != SI_QUEUE) || request.senderPid <= 0) return Sender::unknown;
    if (request.senderPid == 1) return Sender::loginWindow;
    auto process = processes.find ? processes.find(request.senderPid) : std::nullopt;
    if (!process) return Sender::unknown;
    const auto& managers = processes.serviceManagers;
    bool runsServiceManager = !process->exe.empty() &&
                              std::find(managers.begin(), managers.end(), process->exe) != managers.end();
    if (runsServiceManager && process->uid == ownUid && request.senderUid == ownUid) return Sender::loginWindow;
    return Sender::other;
}

SystemQuit::Sender SystemQuit::shutdownSender(std::string_view busSender, std::string_view login1Owner) {
    if (busSender.empty()) return Sender::unknown;
    if (!login1Owner.empty() && busSender == login1Owner) return Sender::loginWindow;
    return Sender::other;
}

bool SystemQuit::fromSystem(const TerminationRequest& request, uid_t ownUid, const ProcessTable& processes) {
    if (request.signal != SIGTERM) return false;
    return logRefused(signalSender(request, ownUid, processes));
}

bool SystemQuit::fromSystem(std::string_view busSender, std::string_view login1Owner) {
    return logRefused(shutdownSender(busSender, login1Owner));
}

SystemQuit::ProcessTable SystemQuit::procLookup(const std::filesystem::path& proc,
                                                const std::vector<std::filesystem::path>& installed) {
    ProcessTable table;
    table.find = [proc](pid_t pid) -> std::optional<Process> {
        std::filesystem::path dir = proc / std::to_string(pid);
        auto exe = executableOf(dir);
        auto uid = realUserOf(dir);
        if (!exe || !uid) return std::nullopt;
        return Process{*exe, *uid};
    };
    auto add = [&table](const std::string& exe) {
        auto& managers = table.serviceManagers;
        if (!exe.empty() && std::find(managers.begin(), managers.end(), exe) == managers.end()) managers.push_back(exe);
    };
    if (auto init = executableOf(proc / "1")) add(*init);
    // The service manager sets MANAGERPID for what it starts.
    if (const char* manager = std::getenv("MANAGERPID")) {
        pid_t pid = 0;
        auto [end, ec] = std::from_chars(manager, manager + std::strlen(manager), pid);
        if (ec == std::errc() && *end == '\0' && pid > 1)
            if (auto process = table.find(pid); process && process->uid == ::getuid()) add(process->exe);
    }
    for (const auto& file : installed) {
        std::error_code ec;
        auto real = std::filesystem::canonical(file, ec);
        if (!ec) add(real.string());
    }
    return table;
}

std::optional<std::int32_t> auditSessionID(const std::filesystem::path& file) {
    std::ifstream in(file);
    unsigned long long id = 0;
    if (!in || !(in >> id)) return std::nullopt;
    if (id == 4294967295ULL || id > 4294967295ULL) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(id));
}

}  // namespace platform
