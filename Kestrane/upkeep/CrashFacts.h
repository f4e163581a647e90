#pragma once
// The facts of one crash diagnostic and the short, redacted summary made of them: when, which version, the
// exception or signal, the termination reason and the top frames of the crashing thread, at most 4096
// bytes. The diagnostics come from the program's own crash reports (CrashWatcher) in the shape the
// platform's diagnostics had: per payload its end time, per diagnostic the fields below, and the call-stack
// tree as JSON ({"callStacks": [{"threadAttributed", "callStackRootFrames": [{"binaryName",
// "offsetIntoBinaryTextSegment", "address", "subFrames"}]}]}); the program's own reports list the frames
// flat, in order, as the root frames, none with sub-frames.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Date.h"

namespace vestagon {

/// What a crash report says of one crash.
struct CrashDiagnostic {
    std::optional<std::string> appVersion;
    std::optional<std::string> appBuild;
    std::optional<std::int64_t> exceptionType;
    std::optional<std::int64_t> exceptionCode;
    std::optional<std::int64_t> signal;
    std::optional<std::string> terminationReason;
    /// The call-stack tree's JSON.
    std::optional<std::string> callStack;

    bool operator==(const CrashDiagnostic&) const = default;
};

struct DiagnosticPayload {
    platform::Date end;
    std::vector<CrashDiagnostic> crashes;
};

/// One crash's diagnostic with the time it is dated to.
struct CrashFacts : CrashDiagnostic {
    platform::Date date;

    bool operator==(const CrashFacts&) const = default;

    /// The facts of `diagnostic`, dated the earlier of `end` and `now`.
    static CrashFacts read(const CrashDiagnostic& diagnostic, platform::Date end, platform::Date now);
    /// The summary text, the crash time shown in `timeZone` (an ICU zone id).
    std::string summary(const std::string& timeZone) const;

    // ---- The pieces of the summary ---------------------------------------------------------------------
    /// "EXC_BAD_ACCESS (1)"; a number without a name stays bare.
    static std::string exceptionName(std::int64_t number);
    static std::string signalName(std::int64_t number);
    /// The frame lines of the crashing thread, following the first sub-frame down, at most `limit`.
    static std::vector<std::string> topFrames(const std::optional<std::string>& callStack, std::size_t limit);
    /// User names in home-folder paths and e-mail addresses taken out.
    static std::string redact(const std::string& text);
    /// The text when it fits `limit` UTF-8 bytes; else whole characters and "\n(cut short)" within it.
    static std::string cutShort(const std::string& text, std::size_t limit);
};

}  // namespace vestagon
