#include "platform/system/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/foundation/Files.h"

namespace platform {

namespace {

constexpr int handledSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr int maxFrames = 64;
constexpr std::string_view magic = "vestagon-crash 1\n";

std::atomic<int> reportFd{-1};
std::atomic<bool> written{false};
bool installed = false;
std::filesystem::path ownReport;
// Formatted at start, so that the handler only copies bytes.
char versionLines[256];
std::size_t versionLinesLength = 0;
alignas(16) char alternateStack[256 * 1024];

// ---- Async-signal-safe writing ---------------------------------------------------------------------

void put(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void put(int fd, std::string_view text) { put(fd, text.data(), text.size()); }

void putDecimal(int fd, std::uint64_t value) {
    char digits[24];
    int i = sizeof digits;
    do {
        digits[--i] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    put(fd, digits + i, sizeof digits - static_cast<std::size_t>(i));
}

void putHex(int fd, std::uint64_t value) {
    char digits[20];
    int i = sizeof digits;
    do {
        digits[--i] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value > 0);
    put(fd, "0x", 2);
    put(fd, digits + i, sizeof digits - static_cast<std::size_t>(i));
}

std::uint64_t interruptedAt(void* context) {
    if (!context) return 0;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uint64_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

void onCrash(int signal, siginfo_t*, void* context) {
    int fd = reportFd.load();
    if (fd >= 0 && !written.exchange(true)) {
        put(fd, magic);
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        put(fd, "time ");
        putDecimal(fd, static_cast<std::uint64_t>(now.tv_sec));
        put(fd, ".");
        char millis[3] = {static_cast<char>('0' + now.tv_nsec / 100'000'000 % 10),
                          static_cast<char>('0' + now.tv_nsec / 10'000'000 % 10),
                          static_cast<char>('0' + now.tv_nsec / 1'000'000 % 10)};
        put(fd, millis, 3);
        put(fd, "\nsignal ");
        putDecimal(fd, static_cast<std::uint64_t>(signal));
        put(fd, "\n");
        put(fd, versionLines, versionLinesLength);
        put(fd, "pc ");
        putHex(fd, interruptedAt(context));
        put(fd, "\nframes\n");
        void* frames[maxFrames];
        int count = backtrace(frames, maxFrames);
        for (int i = 0; i < count; ++i) {
            putHex(fd, reinterpret_cast<std::uintptr_t>(frames[i]));
            put(fd, "\n");
        }
        put(fd, "maps\n");
        int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        if (maps >= 0) {
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(maps, buffer, sizeof buffer)) > 0) put(fd, buffer, static_cast<std::size_t>(n));
            ::close(maps);
        }
        put(fd, "end\n");
    }
    // The default action, as if nothing had been caught: a fault faults again when the handler returns, a
    // raised signal is delivered once the handler ends.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

std::string bootID() {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    if (id.empty()) id = "unknown-boot";
    return id;
}

void appendLine(const char* key, const std::string& value) {
    std::string line = std::string(key) + " ";
    for (char c : value) line += (c == '\n' || c == '\r') ? ' ' : c;
    line += "\n";
    if (versionLinesLength + line.size() >= sizeof versionLines) return;
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the lines are written by their length, never as a string
    std::memcpy(versionLines + versionLinesLength, line.data(), line.size());
    versionLinesLength += line.size();
}

std::optional<std::uint64_t> hexNumber(std::string_view text) {
    if (text.starts_with("0x")) text.remove_prefix(2);
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

bool CrashHandler::install(const std::filesystem::path& folder, const Facts& facts) {
    if (installed) return reportFd.load() >= 0;
    installed = true;
    (void)makeOwnFolder(folder);  // a folder not made shows as the report file not opening: false below
    ownReport = folder / (bootID() + "-" + std::to_string(::getpid()));
    int fd = ::open(ownReport.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        ownReport.clear();
        return false;
    }
    appendLine("version", facts.version);
    appendLine("build", facts.build);
    // The unwinder loads on its first use, which must not happen inside the handler.
    void* warm[4];
    (void)backtrace(warm, 4);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int s : handledSignals) ::sigaction(s, &action, nullptr);
    reportFd.store(fd);
    std::atexit(&CrashHandler::removeReport);
    return true;
}

std::filesystem::path CrashHandler::reportPath() { return ownReport; }

void CrashHandler::removeReport() {
    int fd = reportFd.exchange(-1);
    if (fd < 0) return;
    ::close(fd);
    std::error_code ec;
    std::filesystem::remove(ownReport, ec);
}

std::vector<CrashHandler::EarlierReport> CrashHandler::earlierReports(const std::filesystem::path& folder) {
    std::vector<EarlierReport> reports;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!ownReport.empty() && entry.path() == ownReport) continue;
        if (entry.is_directory(ec) && !entry.is_symlink(ec)) continue;
        auto read = reports.size() < maxReports ? readOwnFile(entry.path(), maxReportBytes) : FileRead{};
        // Gone before it is parsed: a report that crashes its reader is not read again at the next start.
        std::error_code removed;
        std::filesystem::remove(entry.path(), removed);
        if (!read.ok() || read.data->empty()) continue;  // unread, or a process that ended without a crash
        reports.push_back({entry.path(), std::string(read.data->begin(), read.data->end())});
    }
    return reports;
}

std::optional<CrashReport> parseCrashReport(std::string_view text) {
    if (!text.starts_with(magic)) return std::nullopt;
    text.remove_prefix(magic.size());
    CrashReport report;
    bool hasTime = false, hasSignal = false, inFrames = false, inMaps = false;
    std::optional<std::uint64_t> pc;
    std::vector<std::uint64_t> frames;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line == "end") break;
        if (inMaps) {
            // "start-end perms offset dev inode   path"
            MappedRange range;
            std::istringstream fields{std::string(line)};
            std::string span, perms, offset, dev, inode;
            fields >> span >> perms >> offset >> dev >> inode;
            std::getline(fields >> std::ws, range.path);
            auto dash = span.find('-');
            auto start = hexNumber(span.substr(0, dash == std::string::npos ? 0 : dash));
            auto stop = dash == std::string::npos ? std::nullopt : hexNumber(span.substr(dash + 1));
            auto off = hexNumber(offset);
            if (!start || !stop || !off) continue;
            range.start = *start;
            range.end = *stop;
            range.offset = *off;
            report.maps.push_back(std::move(range));
            continue;
        }
        if (line == "frames") {
            inFrames = true;
            continue;
        }
        if (line == "maps") {
            inFrames = false;
            inMaps = true;
            continue;
        }
        if (inFrames) {
            // The handler writes at most maxFrames; more is not its report.
            if (frames.size() >= static_cast<std::size_t>(maxFrames)) continue;
            if (auto address = hexNumber(line)) frames.push_back(*address);
            continue;
        }
        auto space = line.find(' ');
        if (space == std::string_view::npos) continue;
        std::string_view key = line.substr(0, space), value = line.substr(space + 1);
        if (key == "time") {
            double seconds = 0;
            auto [p, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            if (error != std::errc() || p != value.data() + value.size()) return std::nullopt;
            report.timeSince1970 = seconds;
            hasTime = true;
        } else if (key == "signal") {
            auto [p, error] = std::from_chars(value.data(), value.data() + value.size(), report.signal);
            if (error != std::errc() || p != value.data() + value.size() || report.signal <= 0) return std::nullopt;
            hasSignal = true;
        } else if (key == "version") {
            if (!value.empty()) report.version = std::string(value);
        } else if (key == "build") {
            if (!value.empty()) report.build = std::string(value);
        } else if (key == "pc") {
            pc = hexNumber(value);
        }
    }
    if (!hasTime || !hasSignal) return std::nullopt;
    // The handler's own frames and the signal trampoline come before the interrupted instruction. When
    // the unwinder did not reach it, the instruction leads and the frames follow as they are.
    auto interrupted = pc && *pc ? std::find(frames.begin(), frames.end(), *pc) : frames.end();
    if (interrupted != frames.end())
        report.frames.assign(interrupted, frames.end());
    else {
        if (pc && *pc) report.frames.push_back(*pc);
        report.frames.insert(report.frames.end(), frames.begin(), frames.end());
    }
    return report;
}

std::optional<CrashReport::Location> CrashReport::locate(std::uint64_t address) const {
    for (const auto& range : maps) {
        if (address < range.start || address >= range.end || range.path.empty()) continue;
        std::uint64_t base = range.start;
        for (const auto& other : maps)
            if (other.path == range.path && other.start < base) base = other.start;
        return Location{range.path, address - base};
    }
    return std::nullopt;
}

}  // namespace platform
