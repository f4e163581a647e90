#pragma once
// The program's own crash record, in place of the platform's crash diagnostics.
//
//     CrashHandler::install(applicationSupportFolder() / "crashes", {.version = "1.5", .build = "212"});
//     ...                                              // a clean exit removes the process's report file
//     for (auto& earlier : CrashHandler::earlierReports(folder)) { parseCrashReport(earlier.text); ... }
//
// install() opens "<folder>/<boot id>-<pid>" (0600) at start, formats the version lines, warms the
// backtrace unwinder and sets an alternate signal stack. On SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT or
// SIGTRAP the handler, with async-signal-safe calls only, writes the time, the signal, the version lines,
// the interrupted instruction and the return addresses, then copies /proc/self/maps; then the signal's
// default action runs (the process ends as it would have). The file of a process that ended without
// crashing is empty (and removed at a clean exit).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class CrashHandler {
public:
    struct Facts {
        std::string version;
        std::string build;
    };

    /// Installs the handler for the life of the process; false (nothing installed) when the report file
    /// cannot be opened. A second call does nothing and answers whether the first one installed.
    [[nodiscard]] static bool install(const std::filesystem::path& folder, const Facts& facts);
    /// This process's report file; empty before install().
    static std::filesystem::path reportPath();
    /// A clean exit: the report file goes and the handler writes nowhere.
    static void removeReport();

    struct EarlierReport {
        std::filesystem::path path;
        std::string text;
    };
    /// The largest report read: the handler writes the head, 64 frames and the load map, far less.
    static constexpr std::size_t maxReportBytes = std::size_t{8} * 1024 * 1024;
    /// The most reports taken at one start; the rest are removed unread.
    static constexpr std::size_t maxReports = 16;

    /// The reports that processes before this one left in `folder` (this process's own file excluded).
    /// Each file is removed here, once read and before anyone works on it, so that a report that crashes
    /// its reader crashes one start, not every one; empty ones, links, and anything but a regular file of
    /// at most maxReportBytes are removed unread.
    static std::vector<EarlierReport> earlierReports(const std::filesystem::path& folder);
};

/// One mapping of the load map.
struct MappedRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t offset = 0;
    std::string path;
};

/// What a report file says.
struct CrashReport {
    double timeSince1970 = 0;
    int signal = 0;
    std::optional<std::string> version;
    std::optional<std::string> build;
    /// Return addresses, the crashing one first (the handler's own frames left out).
    std::vector<std::uint64_t> frames;
    std::vector<MappedRange> maps;

    /// The mapping of a file that holds `address`, and that file's load base (its lowest mapping).
    struct Location {
        std::string path;
        std::uint64_t offset = 0;
    };
    std::optional<Location> locate(std::uint64_t address) const;
};

/// The report in `text`; none when its header, time or signal is missing or malformed. At most the 64 frames
/// the handler writes are taken (after the interrupted instruction).
std::optional<CrashReport> parseCrashReport(std::string_view text);

}  // namespace platform
