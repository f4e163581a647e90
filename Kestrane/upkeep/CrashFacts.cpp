#include "Kestrane/upkeep/CrashFacts.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <regex>

#include "Kestrane/upkeep/UpdateWording.h"
#include "platform/foundation/Json.h"

namespace vestagon {

namespace {

constexpr const char* exceptionNames[] = {
    nullptr,        "EXC_BAD_ACCESS", "EXC_BAD_INSTRUCTION", "EXC_ARITHMETIC",   "EXC_EMULATION",
    "EXC_SOFTWARE", "EXC_BREAKPOINT", "EXC_SYSCALL",         "EXC_MACH_SYSCALL", "EXC_RPC_ALERT",
    "EXC_CRASH",    "EXC_RESOURCE",   "EXC_GUARD",           "EXC_CORPSE_NOTIFY"};
constexpr const char* signalNames[] = {nullptr,   "SIGHUP",  "SIGINT",  "SIGQUIT", "SIGILL", "SIGTRAP",
                                       "SIGABRT", "SIGEMT",  "SIGFPE",  "SIGKILL", "SIGBUS", "SIGSEGV",
                                       "SIGSYS",  "SIGPIPE", "SIGALRM", "SIGTERM"};

template <std::size_t N>
std::string named(const char* const (&names)[N], std::int64_t number) {
    if (number > 0 && static_cast<std::size_t>(number) < N && names[number])
        return std::string(names[number]) + " (" + std::to_string(number) + ")";
    return std::to_string(number);
}

/// Spaces and tabs trimmed from both ends.
std::string trimSpaces(const std::string& text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

/// The first `limit` characters (grapheme clusters) of `text`.
std::string firstCharacters(const std::string& text, std::size_t limit) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) return text;
    it->setText(u);
    std::size_t count = 0;
    int32_t boundary = it->first();
    for (int32_t next = it->next(); next != icu::BreakIterator::DONE && count < limit; next = it->next()) {
        ++count;
        boundary = next;
    }
    std::string out;
    u.tempSubString(0, boundary).toUTF8String(out);
    return out;
}

std::string hex(std::uint64_t value) {
    char digits[17];
    int i = 16;
    digits[16] = '\0';
    do {
        digits[--i] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value > 0);
    return std::string(digits + i);
}

/// A JSON number as an unsigned 64-bit value (negative and fractional ones as the platform's integers did).
std::optional<std::uint64_t> number(const platform::Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) return static_cast<std::uint64_t>(value.get<std::int64_t>());
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (!(d >= 0 && d < 18446744073709551616.0)) return std::nullopt;
        return static_cast<std::uint64_t>(d);
    }
    return std::nullopt;
}

const platform::Json* firstObjectOf(const platform::Json& value, const char* key) {
    auto it = value.find(key);
    if (it == value.end() || !it->is_array() || it->empty()) return nullptr;
    for (const auto& element : *it)
        if (!element.is_object()) return nullptr;
    return &it->front();
}

std::string frameLine(std::size_t index, const platform::Json& frame) {
    std::string line = std::to_string(index);
    line.resize(std::max<std::size_t>(line.size(), 4), ' ');
    std::string binary;
    if (auto it = frame.find("binaryName"); it != frame.end() && it->is_string())
        binary = trimSpaces(it->get<std::string>());
    line += binary.empty() ? std::string("???") : CrashFacts::redact(binary);
    line += ' ';
    auto offset = frame.find("offsetIntoBinaryTextSegment");
    auto address = frame.find("address");
    if (offset != frame.end() && offset->is_number() && number(*offset))
        line += "+ 0x" + hex(*number(*offset));
    else if (address != frame.end() && address->is_number() && number(*address))
        line += "0x" + hex(*number(*address));
    else
        line += "?";
    return line;
}

std::string formatWhen(platform::Date date, const std::string& timeZone) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString("d MMM yyyy, HH:mm"), icu::Locale("en_GB"), status);
    if (U_FAILURE(status)) return {};
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    icu::UnicodeString text;
    format.format(date.since1970() * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    return home ? std::string(home) : std::string();
}

}  // namespace

CrashFacts CrashFacts::read(const CrashDiagnostic& d, platform::Date end, platform::Date now) {
    return {d, std::min(end, now)};
}

std::string CrashFacts::exceptionName(std::int64_t n) { return named(exceptionNames, n); }
std::string CrashFacts::signalName(std::int64_t n) { return named(signalNames, n); }

std::string CrashFacts::redact(const std::string& text) {
    std::string out = text;
    // The real home folder first, wherever it lies: its last component is the user's name.
    std::string home = homeFolder();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    auto slash = home.rfind('/');
    if (home.size() > 1 && slash != std::string::npos && slash + 1 < home.size()) {
        std::string replacement = home.substr(0, slash + 1) + "~";
        std::size_t at = out.find(home);
        while (at != std::string::npos) {
            std::size_t after = at + home.size();
            bool whole = after == out.size() || out[after] == '/' ||
                         std::isspace(static_cast<unsigned char>(out[after]));
            if (whole) out.replace(at, home.size(), replacement);
            at = out.find(home, at + (whole ? replacement.size() : 1));
        }
    }
    static const std::regex users("/Users/[^/\\s]+");
    static const std::regex homes("/home/[^/\\s]+");
    static const std::regex email("[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,}", std::regex::icase);
    out = std::regex_replace(out, users, "/Users/~");
    out = std::regex_replace(out, homes, "/home/~");
    return std::regex_replace(out, email, "(email removed)");
}

std::vector<std::string> CrashFacts::topFrames(const std::optional<std::string>& callStack, std::size_t limit) {
    std::vector<std::string> lines;
    if (!callStack) return lines;
    auto parsed = platform::parseJson(*callStack);
    if (!parsed || !parsed->is_object()) return lines;
    const platform::Json& json = *parsed;
    auto stacks = json.find("callStacks");
    if (stacks == json.end() || !stacks->is_array() || stacks->empty()) return lines;
    for (const auto& s : *stacks)
        if (!s.is_object()) return lines;
    const platform::Json* chosen = &stacks->front();
    for (const auto& s : *stacks) {
        auto attributed = s.find("threadAttributed");
        if (attributed != s.end() && attributed->is_boolean() && attributed->get<bool>()) {
            chosen = &s;
            break;
        }
    }
    // The platform's tree holds each caller as the sub-frame of the frame it called; the program's own
    // reports list the frames flat, as root frames in order.
    auto roots = chosen->find("callStackRootFrames");
    const platform::Json* frame = firstObjectOf(*chosen, "callStackRootFrames");
    if (frame && !frame->contains("subFrames") && roots->size() > 1) {
        for (const auto& root : *roots) {
            if (lines.size() >= limit) break;
            lines.push_back(frameLine(lines.size(), root));
        }
        return lines;
    }
    while (frame && lines.size() < limit) {
        lines.push_back(frameLine(lines.size(), *frame));
        frame = firstObjectOf(*frame, "subFrames");
    }
    return lines;
}

std::string CrashFacts::cutShort(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    static const std::string marker = "\n(cut short)";
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    std::string out;
    std::size_t count = marker.size();
    if (U_SUCCESS(status) && it) {
        it->setText(u);
        int32_t start = it->first();
        for (int32_t next = it->next(); next != icu::BreakIterator::DONE; start = next, next = it->next()) {
            std::string character;
            u.tempSubString(start, next - start).toUTF8String(character);
            if (count + character.size() > limit) break;
            count += character.size();
            out += character;
        }
    }
    return out + marker;
}

std::string CrashFacts::summary(const std::string& timeZone) const {
    std::vector<std::string> lines;
    lines.push_back("When: " + formatWhen(date, timeZone));
    std::string version = UpdateWording::versionText(appVersion, appBuild);
    lines.push_back("Vestagon version: " + (version.empty() ? std::string("Unknown") : version));
    if (exceptionType) {
        std::string line = "Exception type: " + exceptionName(*exceptionType);
        if (exceptionCode) line += ", code " + std::to_string(*exceptionCode);
        lines.push_back(line);
    }
    if (signal) lines.push_back("Signal: " + signalName(*signal));
    std::string reason = terminationReason.value_or("");
    for (char& c : reason)
        if (c == '\n' || c == '\r') c = ' ';
    reason = trimSpaces(reason);
    if (!reason.empty())
        // Redacted before the cut, so that an address or a name on the edge is never left half there.
        lines.push_back("Termination reason: " + firstCharacters(redact(reason), 600));
    lines.push_back("Crashing thread, top frames:");
    auto frames = topFrames(callStack, 12);
    if (frames.empty()) lines.push_back("None recorded");
    lines.insert(lines.end(), frames.begin(), frames.end());
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return cutShort(text, 4096);
}

}  // namespace vestagon
