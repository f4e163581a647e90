#include "tests/support/PrivateBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> mergedEnvironment(const PrivateBus::Environment& extra) {
    std::vector<std::string> out;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        auto name = entry.substr(0, entry.find('='));
        bool replaced = std::any_of(extra.begin(), extra.end(), [&](const auto& kv) { return kv.first == name; });
        if (!replaced) out.push_back(std::move(entry));
    }
    for (const auto& [name, value] : extra) out.push_back(name + "=" + value);
    return out;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

struct Fd {
    int fd = -1;
    ~Fd() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

/// Spawns `argv` in a process group of its own. `inputFd` becomes standard input, `outputPath` takes
/// standard output and error, `extraFd` (when not -1) is passed on as file descriptor 3.
pid_t spawn(const std::vector<std::string>& argv, const PrivateBus::Environment& env, int inputFd,
            const std::string& outputPath, int extraFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, 3);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attr, &defaults);

    auto args = argv;
    auto argp = pointers(args);
    auto envs = mergedEnvironment(env);
    auto envp = pointers(envs);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argp[0], &actions, &attr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

/// SIGTERM to the process group, SIGKILL after two seconds, then reaps the process.
void stopProcess(pid_t pid) {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    auto deadline = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < deadline) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || r < 0) {
            kill(-pid, SIGKILL);  // helpers it left behind in its group
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

std::string logPathFor(const std::filesystem::path& folder, pid_t pid) {
    return (folder / ("service-" + std::to_string(pid) + ".log")).string();
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

PrivateBus::PrivateBus(Kind kind) : kind_(kind) {
    auto config = dir_.path() / "bus.conf";
    {
        std::ofstream out(config);
        out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
            << "  <type>" << (kind == Kind::session ? "session" : "system") << "</type>\n"
            << "  <keep_umask/>\n"
               "  <listen>unix:tmpdir="
            << dir_.path().string()
            << "</listen>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    Fd readEnd{fds[0]}, writeEnd{fcntl(fds[1], F_DUPFD_CLOEXEC, 10)};
    ::close(fds[1]);  // kept above 3, so that passing it on as 3 is a real duplication
    auto log = (dir_.path() / "dbus-daemon.log").string();
    daemon_ = spawn({"dbus-daemon", "--config-file=" + config.string(), "--print-address=3", "--nofork"}, {}, -1,
                    log, writeEnd.fd);
    writeEnd.close();

    std::string text;
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (text.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd p{readEnd.fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[512];
        ssize_t n = read(readEnd.fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    auto newline = text.find('\n');
    if (newline == std::string::npos) {
        stopProcess(daemon_);
        throw std::runtime_error("dbus-daemon did not start: " + readAll(log));
    }
    address_ = text.substr(0, newline);
    env_ = std::make_unique<ScopedEnv>(addressVariable(), address_);
}

PrivateBus::~PrivateBus() {
    for (auto it = services_.rbegin(); it != services_.rend(); ++it) stopProcess(*it);
    stopProcess(daemon_);
    env_.reset();
}

const char* PrivateBus::addressVariable() const {
    return kind_ == Kind::session ? "DBUS_SESSION_BUS_ADDRESS" : "DBUS_SYSTEM_BUS_ADDRESS";
}

pid_t PrivateBus::startService(const std::vector<std::string>& argv, const Environment& env,
                               const std::string& input) {
    Environment all = env;
    all.emplace_back(addressVariable(), address_);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    Fd readEnd{fds[0]}, writeEnd{fds[1]};
    // The log file is named after the process id, known only after the start: start with a temporary name.
    auto pending = (folder() / ("starting-" + std::to_string(services_.size()) + ".log")).string();
    pid_t pid = spawn(argv, all, readEnd.fd, pending, -1);
    readEnd.close();
    std::filesystem::rename(pending, logPathFor(folder(), pid));
    services_.push_back(pid);
    std::size_t written = 0;
    while (written < input.size()) {
        ssize_t n = write(writeEnd.fd, input.data() + written, input.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    return pid;
}

void PrivateBus::stopService(pid_t pid) {
    auto it = std::find(services_.begin(), services_.end(), pid);
    if (it == services_.end()) return;
    services_.erase(it);
    stopProcess(pid);
}

bool PrivateBus::waitForName(const std::string& name, double seconds) const {
    auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    auto reply = (folder() / "name-has-owner.txt").string();
    do {
        pid_t pid = spawn({"dbus-send", "--bus=" + address_, "--print-reply", "--dest=org.freedesktop.DBus",
                           "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name},
                          {}, -1, reply, -1);
        int status = 0;
        waitpid(pid, &status, 0);
        std::string text = readAll(reply);
        std::filesystem::remove(reply);
        if (text.find("boolean true") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    } while (Clock::now() < deadline);
    return false;
}

pid_t PrivateBus::startMockTemplate(const std::string& name, const std::string& parametersJson) {
    std::vector<std::string> argv{"/usr/bin/python3", "-m", "dbusmock",
                                  kind_ == Kind::session ? "--session" : "--system", "--template", name};
    if (!parametersJson.empty()) {
        argv.push_back("--parameters");
        argv.push_back(parametersJson);
    }
    return startService(argv);
}

std::string PrivateBus::serviceLog(pid_t pid) const { return readAll(logPathFor(folder(), pid)); }

PrivateKeyring::PrivateKeyring(PrivateBus& bus, const std::string& password) : bus_(bus) {
    auto data = home_.path() / "data";
    auto runtime = home_.path() / "run";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    PrivateBus::Environment env{{"HOME", home_.path().string()},
                                {"XDG_DATA_HOME", data.string()},
                                {"XDG_CONFIG_HOME", (home_.path() / "config").string()},
                                {"XDG_CACHE_HOME", (home_.path() / "cache").string()},
                                {"XDG_RUNTIME_DIR", runtime.string()}};
    // The password goes through standard input, never the command line.
    pid_ = bus.startService({"gnome-keyring-daemon", "--foreground", "--components=secrets", "--unlock"}, env,
                            password);
    if (!bus.waitForName("org.freedesktop.secrets")) {
        auto log = bus.serviceLog(pid_);
        bus.stopService(pid_);
        throw std::runtime_error("gnome-keyring-daemon did not start: " + log);
    }
}

PrivateKeyring::~PrivateKeyring() { bus_.stopService(pid_); }

}  // namespace testsupport
