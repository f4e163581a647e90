#pragma once
// Programs a test starts itself (the program under test, Xvfb, gio), each with its standard error in a log
// file, ended by its id and reaped when the object goes, a failed test included. Header only.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/Files.h"
#include "tests/support/TempDir.h"

namespace testsupport {

/// The whole text of a file; empty when it cannot be read.
inline std::string readText(const std::filesystem::path& path) {
    auto r = platform::readFile(path);
    return r.ok() ? platform::stringFrom(*r.data) : std::string();
}

/// Polls `done` every 50 ms for at most `seconds` of real time; answers whether it came true.
inline bool waitFor(const std::function<bool()>& done, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class ChildProcesses {
public:
    ChildProcesses() = default;
    ChildProcesses(const ChildProcesses&) = delete;
    ChildProcesses& operator=(const ChildProcesses&) = delete;
    /// The last started ends first: SIGTERM, then SIGKILL after 10 s.
    ~ChildProcesses() {
        for (auto it = pids_.rbegin(); it != pids_.rend(); ++it) {
            if (waitpid(*it, nullptr, WNOHANG) != 0) continue;
            kill(*it, SIGTERM);
            if (!waitFor([&] { return waitpid(*it, nullptr, WNOHANG) == *it; }, 10)) {
                kill(*it, SIGKILL);
                waitpid(*it, nullptr, 0);
            }
        }
    }

    /// Starts `argv` (searched on PATH) with its standard error appended to `log`.
    pid_t spawn(const std::vector<std::string>& argv, const std::filesystem::path& log) {
        pid_t pid = fork();
        if (pid == 0) {
            FILE* out = std::fopen(log.c_str(), "a");
            if (out) dup2(fileno(out), STDERR_FILENO);
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        pids_.push_back(pid);
        return pid;
    }
    /// Waits for a child to end: its exit status, or -1 when it did not end in time or ended by a signal.
    int finish(pid_t pid, double seconds) {
        int status = 0;
        bool ended = waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds);
        if (!ended || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

private:
    std::vector<pid_t> pids_;
};

/// `text` as one word of a shell command, in single quotes.
inline std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

/// Runs a shell command to its end and answers its standard output.
inline std::string commandOutput(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    return out;
}

/// Points HOME and the XDG data, config and runtime folders at `home` (made there) for the life of the
/// result, plus the extra variables given; programs started meanwhile inherit them.
inline std::vector<std::unique_ptr<ScopedEnv>> privateDesktop(
    const std::filesystem::path& home, const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    std::vector<std::pair<std::string, std::string>> values{{"HOME", home.string()},
                                                            {"XDG_DATA_HOME", (home / "data").string()},
                                                            {"XDG_CONFIG_HOME", (home / "config").string()},
                                                            {"XDG_RUNTIME_DIR", (home / "run").string()}};
    values.insert(values.end(), extra.begin(), extra.end());
    std::vector<std::unique_ptr<ScopedEnv>> env;
    for (const auto& [name, value] : values) env.push_back(std::make_unique<ScopedEnv>(name, value));
    for (const char* folder : {"data", "config", "run"}) std::filesystem::create_directories(home / folder);
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    return env;
}

}  // namespace testsupport
