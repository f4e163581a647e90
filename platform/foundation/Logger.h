#pragma once
// The system log: subsystem "com.quorix.vestagon", one category per area, five levels, and arguments that
// are public or private. Private arguments are written as "<private>".
//
//   Logger log("state");
//   log.notice("state: {} unlocks read", n);                 // numbers are public by default
//   log.error("state: {} not saved", Private(path));           // strings, paths, dates, ids: private by default
//   log.notice("start: {}", Public(reason));
//
// A "{}" takes the next argument; "{{" and "}}" write a brace. Loggers are safe to use from any thread.
#include <charconv>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/UUID.h"

namespace platform {

enum class LogLevel { debug, info, notice, error, fault };

std::string_view logLevelName(LogLevel level);

template <class T>
struct PublicArg {
    const T& value;
};
template <class T>
struct PrivateArg {
    const T& value;
};
template <class T>
PublicArg<T> Public(const T& value) {
    return {value};
}
template <class T>
PrivateArg<T> Private(const T& value) {
    return {value};
}

namespace detail {

struct LogArg {
    std::string text;
    bool isPublic;
};

std::string logText(double value);
std::string logText(const Date& value);

template <class T>
std::string logTextOf(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_same_v<T, char>) {
        return std::string(1, value);
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return logText(static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
        return value.string();
    } else if constexpr (std::is_same_v<T, Date>) {
        return logText(value);
    } else if constexpr (std::is_same_v<T, UUID>) {
        return value.uuidString();
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else {
        static_assert(sizeof(T) == 0, "no log text for this type");
    }
}

// Numbers and truth values are public unless marked; everything else is private unless marked.
template <class T>
LogArg logArg(const T& value) {
    return {logTextOf(value), std::is_arithmetic_v<T> || std::is_enum_v<T>};
}
template <class T>
LogArg logArg(const PublicArg<T>& arg) {
    return {logTextOf(arg.value), true};
}
template <class T>
LogArg logArg(const PrivateArg<T>& arg) {
    return {logTextOf(arg.value), false};
}

/// The message as written to the log: private arguments replaced by "<private>".
std::string formatLogMessage(std::string_view format, const std::vector<LogArg>& args);

}  // namespace detail

struct LogRecord {
    std::string subsystem;
    std::string category;
    LogLevel level;
    std::string message;  // as written: private arguments redacted
};

class LogSink {
public:
    virtual ~LogSink() = default;
    /// Called from any thread.
    virtual void write(const LogRecord& record) = 0;
};

/// The systemd journal's native socket; none when the socket is not there.
std::shared_ptr<LogSink> makeJournalLogSink(const std::filesystem::path& socket = "/run/systemd/journal/socket");
std::shared_ptr<LogSink> makeStandardErrorLogSink();
/// Replaces the sink every logger writes to; nullptr restores the default (the journal when it is there,
/// otherwise standard error).
void setLogSink(std::shared_ptr<LogSink> sink);
std::shared_ptr<LogSink> currentLogSink();

/// Keeps what was logged, for tests.
class CapturingLogSink final : public LogSink {
public:
    void write(const LogRecord& record) override;
    std::vector<LogRecord> records() const;
    /// The messages logged to `category` (every category when empty), in order.
    std::vector<std::string> messages(std::string_view category = {}) const;
    bool contains(std::string_view text) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;
};

/// Captures every log line while it lives, then restores the sink before it.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    CapturingLogSink& sink() { return *sink_; }
    std::vector<LogRecord> records() const { return sink_->records(); }
    std::vector<std::string> messages(std::string_view category = {}) const { return sink_->messages(category); }
    bool contains(std::string_view text) const { return sink_->contains(text); }

private:
    std::shared_ptr<CapturingLogSink> sink_;
    std::shared_ptr<LogSink> previous_;
};

class Logger {
public:
    static constexpr std::string_view subsystem = "com.quorix.vestagon";

    explicit Logger(std::string category) : category_(std::move(category)) {}
    const std::string& category() const { return category_; }

    template <class... A>
    void log(LogLevel level, std::string_view format, const A&... args) const {
        write(level, detail::formatLogMessage(format, {detail::logArg(args)...}));
    }
    template <class... A>
    void debug(std::string_view format, const A&... args) const {
        log(LogLevel::debug, format, args...);
    }
    template <class... A>
    void info(std::string_view format, const A&... args) const {
        log(LogLevel::info, format, args...);
    }
    /// The default level.
    template <class... A>
    void notice(std::string_view format, const A&... args) const {
        log(LogLevel::notice, format, args...);
    }
    template <class... A>
    void error(std::string_view format, const A&... args) const {
        log(LogLevel::error, format, args...);
    }
    template <class... A>
    void fault(std::string_view format, const A&... args) const {
        log(LogLevel::fault, format, args...);
    }

private:
    void write(LogLevel level, std::string message) const;

    std::string category_;
};

}  // namespace platform
