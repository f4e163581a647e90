#include "tests/support/PrivateBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>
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

// Everything started here, until it is stopped: what a test program that ends without stopping it (a failed
// set-up, exit(), std::terminate) leaves is ended on the way out. A program that is killed or crashes takes
// its processes with it (each dies with the thread that started it), and its folders go at the next start.
struct Started {
    std::mutex mutex;
    std::vector<pid_t> processes;
    std::vector<std::filesystem::path> folders;
};

Started& started() {
    static auto* list = new Started;  // never destroyed: used until the last exit handler ran
    return *list;
}

void stopProcess(pid_t pid);

void endWhatIsLeft() {
    std::vector<pid_t> processes;
    std::vector<std::filesystem::path> folders;
    {
        std::lock_guard lock(started().mutex);
        processes = started().processes;
        folders = started().folders;
    }
    for (auto it = processes.rbegin(); it != processes.rend(); ++it) stopProcess(*it);
    for (const auto& folder : folders) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

std::terminate_handler previousTerminate = nullptr;

void endOnTheWayOut() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit(endWhatIsLeft);
        previousTerminate = std::set_terminate([] {
            endWhatIsLeft();
            if (previousTerminate) previousTerminate();
            std::abort();
        });
    });
}

void remember(pid_t pid) {
    endOnTheWayOut();
    std::lock_guard lock(started().mutex);
    started().processes.push_back(pid);
}

void forget(pid_t pid) {
    std::lock_guard lock(started().mutex);
    auto& list = started().processes;
    list.erase(std::remove(list.begin(), list.end(), pid), list.end());
}

constexpr const char* ownerFile = "owner.pid";

/// Marks `folder` as this program's, so that a later start can tell it was left behind.
void own(const std::filesystem::path& folder) {
    endOnTheWayOut();
    std::ofstream(folder / ownerFile) << ::getpid();
    std::lock_guard lock(started().mutex);
    started().folders.push_back(folder);
}

void disown(const std::filesystem::path& folder) {
    std::lock_guard lock(started().mutex);
    auto& list = started().folders;
    list.erase(std::remove(list.begin(), list.end(), folder), list.end());
}

/// Removes the folders of buses and keyrings whose test program is gone (killed, crashed).
void removeLeftFolders() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec)) {
        if (entry.path().filename().string().rfind("vestagon-test-", 0) != 0) continue;
        std::ifstream in(entry.path() / ownerFile);
        long owner = 0;
        if (!(in >> owner) || owner <= 0) continue;
        if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

/// `name` as execve needs it: searched on PATH unless it holds a slash.
std::string programPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return name;
}

/// Starts `argv` in a process group of its own. `inputFd` becomes standard input, `outputPath` takes
/// standard output and error, `extraFd` (when not -1, and above 2) is passed on as file descriptor 3.
/// The process is killed when the thread that started it ends: start services on the test's own thread.
pid_t spawn(const std::vector<std::string>& argv, const PrivateBus::Environment& env, int inputFd,
            const std::string& outputPath, int extraFd) {
    // Everything the child needs is made here: between fork and exec it only makes system calls.
    auto args = argv;
    auto argp = pointers(args);
    auto envs = mergedEnvironment(env);
    auto envp = pointers(envs);
    const std::string program = programPath(argv[0]);
    const pid_t parent = ::getpid();
    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(status[0]);
        ::close(status[1]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);  // the parent ended before the line above
        ::setpgid(0, 0);
        int in = inputFd >= 0 ? inputFd : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 ||
            (extraFd >= 0 && ::dup2(extraFd, 3) < 0)) {
            int e = errno;
            (void)!::write(status[1], &e, sizeof e);
            ::_exit(127);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::execve(program.c_str(), argp.data(), envp.data());
        int e = errno;
        (void)!::write(status[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(status[1]);
    int childError = 0;
    ssize_t n;
    do {
        n = ::read(status[0], &childError, sizeof childError);
    } while (n < 0 && errno == EINTR);
    ::close(status[0]);
    if (n > 0) {
        int ignored = 0;
        ::waitpid(pid, &ignored, 0);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(childError));
    }
    remember(pid);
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
            forget(pid);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    forget(pid);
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

PrivateBus::PrivateBus(Kind kind) : PrivateBus(kind, {}) {}

PrivateBus::PrivateBus(Kind kind, const std::vector<std::filesystem::path>& serviceFolders) : kind_(kind) {
    removeLeftFolders();
    own(dir_.path());
    std::string services;
    for (const auto& folder : serviceFolders) services += "  <servicedir>" + folder.string() + "</servicedir>\n";
    auto config = dir_.path() / "bus.conf";
    {
        std::ofstream out(config);
        out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
            << "  <type>" << (kind == Kind::session ? "session" : "system") << "</type>\n"
            << "  <keep_umask/>\n"
               "  <listen>unix:tmpdir="
            << dir_.path().string() << "</listen>\n"
            << services
            // A desktop's session bus gives a service it starts two minutes to take its name (the daemon's own
            // default is 25 s), which a program may need on a busy machine.
            << (kind == Kind::session ? "  <limit name=\"service_start_timeout\">120000</limit>\n" : "")
            << "  <policy context=\"default\">\n"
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
    daemon_ = spawn({"dbus-daemon", "--config-file=" + config.string(), "--print-address=3", "--nofork"}, {}, -1, log,
                    writeEnd.fd);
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
        disown(dir_.path());
        throw std::runtime_error("dbus-daemon did not start: " + readAll(log));
    }
    address_ = text.substr(0, newline);
    env_ = std::make_unique<ScopedEnv>(addressVariable(), address_);
}

PrivateBus::~PrivateBus() {
    for (auto it = services_.rbegin(); it != services_.rend(); ++it) stopProcess(*it);
    stopProcess(daemon_);
    env_.reset();
    disown(dir_.path());
}

const char* PrivateBus::addressVariable() const {
    return kind_ == Kind::session ? "DBUS_SESSION_BUS_ADDRESS" : "DBUS_SYSTEM_BUS_ADDRESS";
}

pid_t PrivateBus::startService(const std::vector<std::string>& argv, const Environment& env, const std::string& input) {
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
        forget(pid);
        std::string text = readAll(reply);
        std::filesystem::remove(reply);
        if (text.find("boolean true") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    } while (Clock::now() < deadline);
    return false;
}

pid_t PrivateBus::startMockTemplate(const std::string& name, const std::string& parametersJson) {
    std::vector<std::string> argv{
        "/usr/bin/python3", "-m", "dbusmock", kind_ == Kind::session ? "--session" : "--system", "--template", name};
    if (!parametersJson.empty()) {
        argv.push_back("--parameters");
        argv.push_back(parametersJson);
    }
    return startService(argv);
}

std::string PrivateBus::serviceLog(pid_t pid) const { return readAll(logPathFor(folder(), pid)); }

PrivateKeyring::PrivateKeyring(PrivateBus& bus, const std::string& password) : bus_(bus) {
    own(home_.path());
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
        disown(home_.path());
        throw std::runtime_error("gnome-keyring-daemon did not start: " + log);
    }
}

PrivateKeyring::~PrivateKeyring() {
    bus_.stopService(pid_);
    disown(home_.path());
}

}  // namespace testsupport
