#include "platform/system/HandlerLookup.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <thread>

#include "platform/foundation/ErrnoText.h"
#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Task.h"

extern char** environ;

namespace platform {

namespace {

const Logger& log() {
    static const Logger logger("desktop");
    return logger;
}

/// The request's own time limit, with a second for the program's alarm to come first.
std::chrono::milliseconds timeLimit(const std::vector<std::string>& request) {
    const unsigned seconds = !request.empty() && request.front() == "make-default" ? handlerSettingSeconds
                                                                                   : handlerAskingSeconds;
    return std::chrono::seconds(seconds + 1);
}

/// Sends all of `input` without waiting: it fits in the socket's buffer, which the program reads first.
bool sendAll(int socket, const std::string& input) {
    std::size_t sent = 0;
    while (sent < input.size()) {
        const ssize_t n = ::send(socket, input.data() + sent, input.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

/// Starts `program` with `words` as its arguments, `input` on its standard input and its standard output
/// into `output` (the read end of a pipe, which the caller closes); its pid, or -1.
pid_t spawnWithInput(const std::filesystem::path& program, std::vector<std::string> words, const std::string& input,
                     int& output) {
    int ends[2] = {-1, -1};
    int out[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        log().error("handler lookup: no socket: {}", Public(errnoText(errno)));
        return -1;
    }
    if (::pipe2(out, O_CLOEXEC) != 0 || ::fcntl(out[0], F_SETFL, O_NONBLOCK) != 0) {
        log().error("handler lookup: no pipe: {}", Public(errnoText(errno)));
        ::close(ends[0]);
        ::close(ends[1]);
        return -1;
    }
    words.insert(words.begin(), program.string());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // The input on its standard input, its answer's words on its standard output, the caller's standard error
    // (GIO's warnings join the log), and nothing else of the caller's open. The signals the caller blocks or
    // ignores the program sets right itself.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    ::close(out[1]);
    if (failed != 0) {
        ::close(ends[0]);
        ::close(out[0]);
        log().error("handler lookup: not started: {}", Public(errnoText(failed)));
        return -1;
    }
    const bool handed = sendAll(ends[0], input);
    ::close(ends[0]);
    if (!handed) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(out[0]);
        log().error("handler lookup: the input was not handed over");
        return -1;
    }
    output = out[0];
    return pid;
}

/// An application id the desktop may start over the bus: a well-known bus name of at most 255 characters.
bool busName(const std::string& id) {
    if (id.empty() || id.size() > 255 || id.front() == '.' || id.find('.') == std::string::npos) return false;
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
    return id.find("..") == std::string::npos && id.back() != '.';
}

/// Asks the application `id` to open `address` (org.freedesktop.Application.Open) on this program's session
/// bus, which starts it when it does not run. The reply is not waited for: the bus keeps the call while it
/// starts the program.
bool openOnTheBus(const std::string& id, const std::string& address) {
    if (!busName(id)) {
        log().error("handler lookup: the handler's id is no bus name");
        return false;
    }
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        log().error("handler lookup: no session bus for the handler");
        return false;
    }
    QString path = "/" + QString::fromStdString(id);
    path.replace('.', '/').replace('-', '_');
    auto call = QDBusMessage::createMethodCall(QString::fromStdString(id), path,
                                               QStringLiteral("org.freedesktop.Application"), QStringLiteral("Open"));
    call << QStringList{QString::fromStdString(address)} << QVariantMap{};
    return bus.send(call);
}

}  // namespace

std::optional<std::filesystem::path> handlerLookupProgram() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    std::vector<std::filesystem::path> places{VESTAGON_HANDLER_LOOKUP_BUILT};
    if (!error) places.insert(places.begin(), self.parent_path() / VESTAGON_HANDLER_LOOKUP_NAME);
    for (const auto& place : places)
        if (std::filesystem::is_regular_file(place, error)) return place;
    return std::nullopt;
}

std::shared_ptr<HandlerLookup> HandlerLookup::start(const std::vector<std::string>& request, const std::string& input,
                                                    std::optional<std::chrono::milliseconds> limit,
                                                    std::optional<std::filesystem::path> program) {
    const std::string name = request.empty() ? std::string() : request.front();
    if (input.size() > largestHandledAddress) {
        log().error("handler lookup: {} refused: its input is longer than {} bytes", Public(name),
                    largestHandledAddress);
        return nullptr;
    }
    if (!program) program = handlerLookupProgram();
    if (!program || ::access(program->c_str(), X_OK) != 0) {
        log().error("handler lookup: the program is missing, the desktop's handlers are not asked");
        return nullptr;
    }
    const auto started = std::chrono::steady_clock::now();
    int output = -1;
    const pid_t pid = spawnWithInput(*program, request, input, output);
    if (pid < 0) return nullptr;
    return std::shared_ptr<HandlerLookup>(
        new HandlerLookup(pid, output, name, started + limit.value_or(timeLimit(request))));
}

HandlerAnswer HandlerLookup::ask(const std::vector<std::string>& request, const std::string& input) {
    auto run = start(request, input);
    return run ? run->finish() : HandlerAnswer::failed;
}

void HandlerLookup::open(const std::string& address, Started started, std::optional<std::chrono::milliseconds> limit,
                         std::optional<std::filesystem::path> program) {
    auto run = start({"open"}, address, limit, std::move(program));
    if (!run) {
        if (started) started(false);
        return;
    }
    // The run may take its whole time limit (a stalled desktop): waited for on a worker, never on the main
    // actor, which asks the bus itself once the run has answered.
    auto ending = std::make_shared<ObserverToken>(runtime().whenEnding([run] { run->kill(); }));
    spawn([run, ending, address, started = std::move(started)]() -> Async<void> {
        auto wait = [run] { return run->finish(); };
        auto waiting = onWorker(std::move(wait));
        const HandlerAnswer answer = co_await waiting;
        ending->reset();
        const bool opened = answer == HandlerAnswer::yes ||
                            (answer == HandlerAnswer::onTheBus &&
                             openOnTheBus(run->output().substr(0, run->output().find('\n')), address));
        if (started) started(opened);
    });
}

HandlerLookup::~HandlerLookup() {
    {
        std::lock_guard lock(mutex_);
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            (void)reap(true);
        }
    }
    ::close(outputFd_);
}

bool HandlerLookup::reap(bool block) {
    if (reaped_) return true;
    int status = 0;
    pid_t ended = -1;
    do {
        ended = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (ended < 0 && errno == EINTR);
    if (ended == 0) return false;
    reaped_ = true;
    // Gone without a status (reaped by someone else): no answer.
    status_ = ended == pid_ ? status : W_EXITCODE(0, SIGKILL);
    // A few words at most, all in the pipe by now; a program that spawned a child closed its end for it.
    char buffer[512];
    ssize_t n = 0;
    while (output_.size() < 4096 && (n = ::read(outputFd_, buffer, sizeof buffer)) > 0)
        output_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

HandlerAnswer HandlerLookup::finish() {
    // A run takes some milliseconds: looked at often at first, then every 20 ms.
    auto pause = std::chrono::milliseconds(1);
    bool overTime = false;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (reap(false)) break;
            if (std::chrono::steady_clock::now() >= deadline_) {
                ::kill(pid_, SIGKILL);
                overTime = true;
                (void)reap(true);
                break;
            }
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    std::lock_guard lock(mutex_);
    if (WIFEXITED(status_)) {
        switch (WEXITSTATUS(status_)) {
            case 0: return HandlerAnswer::yes;
            case 1: return HandlerAnswer::no;
            case 2:
                log().error("handler lookup: {} refused: a file GIO reads is no regular file within its bound",
                            Public(request_));
                return HandlerAnswer::refused;
            case 3: return HandlerAnswer::onTheBus;
            default:
                log().error("handler lookup: {} failed with exit status {}", Public(request_), WEXITSTATUS(status_));
                return HandlerAnswer::failed;
        }
    }
    const int signal = WTERMSIG(status_);
    if (killed_ && !overTime) {
        log().notice("handler lookup: {} ended unanswered", Public(request_));
        return HandlerAnswer::failed;
    }
    if (overTime || signal == SIGALRM) {
        log().error("handler lookup: {} ended: no answer within its time limit", Public(request_));
        return HandlerAnswer::overTime;
    }
    // SIGABRT or SIGTRAP: GIO ran out of its address space.
    log().error("handler lookup: {} failed: ended by signal {}", Public(request_), signal);
    return HandlerAnswer::failed;
}

void HandlerLookup::kill() {
    std::lock_guard lock(mutex_);
    if (reaped_) return;
    ::kill(pid_, SIGKILL);
    killed_ = true;
}

}  // namespace platform
