#include "platform/foundation/Logger.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/foundation/ISO8601.h"

namespace platform {

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return "debug";
        case LogLevel::info: return "info";
        case LogLevel::notice: return "notice";
        case LogLevel::error: return "error";
        case LogLevel::fault: return "fault";
    }
    return "notice";
}

namespace detail {

std::string logText(double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "nan";
    return std::string(buffer, end);
}

std::string logText(const Date& value) { return iso8601(value); }

std::string formatLogMessage(std::string_view format, const std::vector<LogArg>& args) {
    // The developer's switch VESTAGON_LOG_PRIVATE=1 shows private arguments as they are, as a developer would
    // switch on the platform's private data. Secrets never reach a logger, so it never shows one. Read on
    // each line, so that it holds from the moment it is set.
    const char* showPrivate = std::getenv("VESTAGON_LOG_PRIVATE");
    const bool revealed = showPrivate && std::string_view(showPrivate) == "1";
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        char ch = format[i];
        if ((ch == '{' || ch == '}') && i + 1 < format.size() && format[i + 1] == ch) {
            out += ch;
            ++i;
        } else if (ch == '{' && i + 1 < format.size() && format[i + 1] == '}' && next < args.size()) {
            const LogArg& arg = args[next++];
            out += arg.isPublic || revealed ? arg.text : "<private>";
            ++i;
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace detail

namespace {

std::string programName() {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "vestagon";
    return std::filesystem::path(std::string(buffer, static_cast<std::size_t>(n))).filename().string();
}

const std::string& identifier() {
    static const std::string name = programName();
    return name;
}

int journalPriority(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return 7;
        case LogLevel::info: return 6;
        case LogLevel::notice: return 5;
        case LogLevel::error: return 3;
        case LogLevel::fault: return 2;
    }
    return 5;
}

/// "2026-12-14 10:18:01.123 +0100": the local time now, to the millisecond, at the start of each line on
/// standard error. The journal stamps its lines itself.
std::string timeStamp() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    char text[64];
    std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    char rest[32];
    std::snprintf(rest, sizeof rest, ".%03ld ", static_cast<long>(now.tv_nsec / 1'000'000));
    char zone[16];
    std::strftime(zone, sizeof zone, "%z", &local);
    return std::string(text, n) + rest + zone;
}

class StandardErrorSink final : public LogSink {
public:
    void write(const LogRecord& r) override {
        // Debug lines are details a terminal shows only when asked (VESTAGON_LOG_DEBUG=1); the journal
        // keeps them at their priority.
        if (r.level == LogLevel::debug && !showsDebug_) return;
        std::string line = timeStamp() + " " + identifier() + "[" + std::to_string(::getpid()) + "] " +
                           std::string(logLevelName(r.level)) + " " + r.subsystem + ":" + r.category + " " + r.message +
                           "\n";
        // One write per line, so that lines from several threads do not interleave.
        std::lock_guard lock(mutex_);
        const char* p = line.data();
        std::size_t left = line.size();
        while (left > 0) {
            ssize_t n = ::write(STDERR_FILENO, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }

private:
    std::mutex mutex_;
    const bool showsDebug_ = [] {
        const char* asked = std::getenv("VESTAGON_LOG_DEBUG");
        return asked && std::string_view(asked) == "1";
    }();
};

// The journal's native protocol: one datagram of fields; a value with a line break is sent as the name,
// a line break, its length as 64-bit little-endian and the bytes.
void appendField(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    if (value.find('\n') == std::string_view::npos) {
        out += '=';
        out += value;
    } else {
        out += '\n';
        std::uint64_t size = value.size();
        for (int i = 0; i < 8; ++i) out += static_cast<char>((size >> (8 * i)) & 0xff);
        out += value;
    }
    out += '\n';
}

class JournalSink final : public LogSink {
public:
    JournalSink(int fd, sockaddr_un address) : fd_(fd), address_(address) {}
    ~JournalSink() override { ::close(fd_); }

    void write(const LogRecord& r) override {
        std::string datagram;
        appendField(datagram, "MESSAGE", r.message);
        appendField(datagram, "PRIORITY", std::to_string(journalPriority(r.level)));
        appendField(datagram, "SYSLOG_IDENTIFIER", identifier());
        appendField(datagram, "SUBSYSTEM", r.subsystem);
        appendField(datagram, "CATEGORY", r.category);
        ssize_t sent = ::sendto(fd_, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&address_), sizeof address_);
        if (sent < 0) fallback_.write(r);  // the journal is gone or the line too long: keep the line
    }

private:
    int fd_;
    sockaddr_un address_;
    StandardErrorSink fallback_;
};

struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<LogSink> sink;
    bool chosen = false;
};

SinkSlot& slot() {
    static SinkSlot s;
    return s;
}

// The journal when the program runs under the service manager (it sets JOURNAL_STREAM) or when asked for;
// otherwise standard error, so that a program started from a terminal shows its lines there.
std::shared_ptr<LogSink> defaultSink() {
    const char* choice = std::getenv("VESTAGON_LOG");
    bool wantsJournal = choice ? std::string_view(choice) == "journal" : std::getenv("JOURNAL_STREAM") != nullptr;
    if (wantsJournal)
        if (auto journal = makeJournalLogSink()) return journal;
    return makeStandardErrorLogSink();
}

}  // namespace

std::shared_ptr<LogSink> makeJournalLogSink(const std::filesystem::path& socketPath) {
    struct stat st {};
    if (::stat(socketPath.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return nullptr;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath.string();
    if (path.size() >= sizeof address.sun_path) return nullptr;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    return std::make_shared<JournalSink>(fd, address);
}

std::shared_ptr<LogSink> makeStandardErrorLogSink() { return std::make_shared<StandardErrorSink>(); }

void setLogSink(std::shared_ptr<LogSink> sink) {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
    s.chosen = s.sink != nullptr;
}

std::shared_ptr<LogSink> currentLogSink() {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    if (!s.chosen) {
        s.sink = defaultSink();
        s.chosen = true;
    }
    return s.sink;
}

void Logger::write(LogLevel level, std::string message) const {
    LogRecord record{std::string(subsystem), category_, level, std::move(message)};
    currentLogSink()->write(record);
}

void CapturingLogSink::write(const LogRecord& record) {
    std::lock_guard lock(mutex_);
    records_.push_back(record);
}

std::vector<LogRecord> CapturingLogSink::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<std::string> CapturingLogSink::messages(std::string_view category) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& r : records_)
        if (category.empty() || r.category == category) out.push_back(r.message);
    return out;
}

bool CapturingLogSink::contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (const auto& r : records_)
        if (r.message.find(text) != std::string::npos) return true;
    return false;
}

void CapturingLogSink::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CapturingLogSink>()) {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    previous_ = s.chosen ? s.sink : nullptr;
    s.sink = sink_;
    s.chosen = true;
}

ScopedLogCapture::~ScopedLogCapture() { setLogSink(previous_); }

}  // namespace platform
