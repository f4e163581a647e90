#pragma once
// Keeps the summary of the newest crash (LastCrash). The program's crash handler (platform CrashHandler,
// installed at the top of main) leaves a report file when the process crashes; at the next launch each
// report of an earlier process becomes a diagnostic payload in the platform's shape (binary names and text
// offsets from the load map, a "callStacks" list), is handed to handle(); its file is deleted before it is
// parsed, so that no report can stop two starts. A report that cannot be read is dropped. Nothing here logs, and a
// failure leaves the stored crash as it was.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/upkeep/CrashFacts.h"
#include "Kestrane/upkeep/LastCrash.h"
#include "platform/foundation/Defaults.h"
#include "platform/system/CrashHandler.h"

namespace vestagon {

class CrashWatcher {
public:
    /// Where the crash reports lie: "crashes" in the application folder.
    static std::filesystem::path folder();
    /// Installs the crash handler with the running version (the first thing main does).
    static void installHandler();

    /// The launch step: the earlier reports of the program's folder, into the standard defaults.
    static void launchStep();

    /// Saves the newest crash among `payloads` (the first of equal dates) unless the stored one is as new.
    static void handle(const std::vector<DiagnosticPayload>& payloads, platform::Defaults& defaults, platform::Date now,
                       const std::string& timeZone);
    /// The launch step: the reports of earlier processes in `reports`, deleted, then handed to handle().
    static void collectEarlierReports(const std::filesystem::path& reports, platform::Defaults& defaults,
                                      platform::Date now, const std::string& timeZone);

    /// The payload of one report: its frames as the root frames of one stack, the crashing one first.
    static DiagnosticPayload payloadOf(const platform::CrashReport& report);
    /// A Linux signal in the numbering the summary names (SIGBUS 7 → 10, SIGSYS 31 → 12).
    static int summarySignal(int linuxSignal);
};

}  // namespace vestagon
