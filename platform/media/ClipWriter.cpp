#include "platform/media/ClipWriter.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <system_error>

#include "platform/foundation/ErrnoText.h"
#include "platform/foundation/Logger.h"
#include "platform/media/MovieConverter.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Task.h"

extern char** environ;

namespace platform {

namespace {

const Logger& log() {
    static const Logger logger("media");
    return logger;
}

std::mutex programMutex;
std::optional<std::filesystem::path> installedProgram;  // under programMutex

/// `fd` moved above the standard three (a process started without them gets its sockets there), close-on-exec.
int aboveStandard(int fd) {
    if (fd > 2) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

/// Runs `arguments` in the clip writer to its end; true when it wrote its movie. Once `stopped` answers true
/// it is killed.
bool convertOutside(const std::vector<std::string>& arguments, const std::filesystem::path& destination,
                    const std::function<bool()>& stopped) {
    bool ok = false;
    if (auto writer = ClipWriterProcess::start(arguments)) {
        writer->endInput();
        while (writer->readLine(stopped)) {
        }
        if (stopped()) writer->kill();
        ok = writer->wait() == 0 && !stopped();
    }
    if (!ok) {
        std::error_code ignored;
        std::filesystem::remove(destination, ignored);
    }
    return ok;
}

/// Runs `arguments` in the clip writer on a worker; true when it wrote its movie. A set `stop` kills it, and so
/// does the runtime's end: the worker is joined then, and a conversion may take a minute.
Async<bool> convertOnWorker(std::vector<std::string> arguments, std::filesystem::path destination, StopFlag stop) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    const auto ending = runtime().whenEnding([ended] { *ended = true; });
    // Named, not a temporary inside the co_await: g++ 12 destroys such temporaries twice.
    auto work = [arguments = std::move(arguments), destination = std::move(destination), stop, ended] {
        return convertOutside(arguments, destination, [&] { return (stop && stop->load()) || ended->load(); });
    };
    co_return co_await onWorker(std::move(work));
}

/// The live MovieConverter: each conversion in a clip writer of its own, waited for on the worker pool.
class ClipWriterConverter final : public MovieConverter {
public:
    Async<bool> exportMPEG4(std::filesystem::path source, std::filesystem::path destination) override {
        return convertOnWorker({"export", source.string(), destination.string()}, destination, nullptr);
    }

    Async<bool> encode(std::filesystem::path source, std::filesystem::path destination, EncodeSettings settings,
                       StopFlag stop) override {
        return convertOnWorker({"encode", source.string(), destination.string(), std::to_string(settings.width),
                                std::to_string(settings.height), std::to_string(settings.videoBitRate),
                                std::to_string(settings.audioChannels), std::to_string(settings.audioSampleRate),
                                std::to_string(settings.audioBitRate)},
                               destination, std::move(stop));
    }
};

}  // namespace

std::optional<std::filesystem::path> clipWriterProgram() {
    {
        std::lock_guard lock(programMutex);
        if (installedProgram) return installedProgram;
    }
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        auto beside = program.parent_path() / VESTAGON_CLIP_WRITER_NAME;
        if (std::filesystem::is_regular_file(beside, error)) return beside;
    }
    std::filesystem::path built = VESTAGON_CLIP_WRITER_BUILT;
    if (std::filesystem::is_regular_file(built, error)) return built;
    return std::nullopt;
}

ScopedClipWriterProgram::ScopedClipWriterProgram(std::filesystem::path program) {
    std::lock_guard lock(programMutex);
    previous_ = std::move(installedProgram);
    installedProgram = std::move(program);
}

ScopedClipWriterProgram::~ScopedClipWriterProgram() {
    std::lock_guard lock(programMutex);
    installedProgram = std::move(previous_);
}

std::unique_ptr<ClipWriterProcess> ClipWriterProcess::start(const std::vector<std::string>& arguments) {
    const auto program = clipWriterProgram();
    if (!program || ::access(program->c_str(), X_OK) != 0) {
        log().error("clip writer: the program is missing, no movie is written");
        return nullptr;
    }
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        log().error("clip writer: no socket: {}", Public(errnoText(errno)));
        return nullptr;
    }
    const int mine = aboveStandard(ends[0]);
    const int its = aboveStandard(ends[1]);

    std::vector<std::string> words{program->string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    // Its standard input and output are the socket, nothing else of the guard's stays open in it, and it
    // starts with no signal blocked (the guard leaves the termination signals to one thread).
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, its, 0);
    ::posix_spawn_file_actions_adddup2(&actions, its, 1);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGHUP);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    ::close(its);
    if (failed != 0) {
        ::close(mine);
        log().error("clip writer: not started: {}", Public(errnoText(failed)));
        return nullptr;
    }
    return std::unique_ptr<ClipWriterProcess>(new ClipWriterProcess(pid, mine));
}

ClipWriterProcess::~ClipWriterProcess() {
    if (!reaped_) {
        kill();
        (void)wait();
    }
    ::close(socket_);
}

bool ClipWriterProcess::send(const void* bytes, std::size_t size) {
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t sent = ::send(socket_, at, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        at += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

void ClipWriterProcess::endInput() { ::shutdown(socket_, SHUT_WR); }

std::optional<std::string> ClipWriterProcess::readLine(const std::function<bool()>& giveUp) {
    for (;;) {
        if (auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        if (giveUp && giveUp()) return std::nullopt;
        pollfd ready{socket_, POLLIN, 0};
        const int r = ::poll(&ready, 1, 200);
        if (r < 0 && errno != EINTR) return std::nullopt;
        if (r <= 0) continue;
        char buffer[256];
        const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

void ClipWriterProcess::kill() {
    if (!reaped_) ::kill(pid_, SIGKILL);
}

int ClipWriterProcess::wait() {
    if (reaped_) return status_;
    int status = 0;
    pid_t ended = -1;
    do {
        ended = ::waitpid(pid_, &status, 0);
    } while (ended < 0 && errno == EINTR);
    reaped_ = true;
    status_ = ended == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
}

MovieConverter& liveMovieConverter() {
    static ClipWriterConverter converter;
    return converter;
}

}  // namespace platform
