#include "platform/system/DesktopFiles.h"

#include <sys/stat.h>
#include <cstdlib>

#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"

namespace platform::DesktopFiles {

namespace {

Logger& log() {
    static Logger logger("desktop");
    return logger;
}

// Characters that make an Exec argument need quotes.
bool reserved(char c) {
    static constexpr std::string_view chars = " \t\n\"'\\><~|&;$*?#()`";
    return chars.find(c) != std::string_view::npos;
}

std::filesystem::path xdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && *value == '/') return value;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/") / fallback;
}

}  // namespace

std::string execArgument(std::string_view argument) {
    bool quote = argument.empty();
    for (char c : argument) quote = quote || reserved(c);
    std::string out;
    if (quote) out += '"';
    for (char c : argument) {
        if (c == '%') {
            out += "%%";
            continue;
        }
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
    }
    if (quote) out += '"';
    return out;
}

std::string execLine(const std::vector<std::string>& arguments, std::string_view fieldCode) {
    std::string line;
    for (const auto& argument : arguments) {
        if (!line.empty()) line += ' ';
        line += execArgument(argument);
    }
    if (!fieldCode.empty()) {
        line += ' ';
        line += fieldCode;
    }
    return line;
}

std::string escapeValue(std::string_view value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

std::filesystem::path dataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path configHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

bool writeIfChanged(const std::filesystem::path& path, const std::string& text) {
    auto read = readFile(path, maxTextFileBytes);
    if (read.ok() && std::string(read.data->begin(), read.data->end()) == text) return true;
    // Every folder made on the way is the owner's alone ("dbus-1" as well as its "services").
    auto folder = path.parent_path();
    if (auto made = makeFolder(folder); !made) {
        log().error("desktop: folder {} not made", Private(folder.string()));
        return false;
    }
    auto status = writeFileAtomically(path, text);
    if (!status) {
        log().error("desktop: {} not written", Private(path.string()));
        return false;
    }
    return true;
}

std::optional<std::filesystem::path> runningProgram() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return path;
}

}  // namespace platform::DesktopFiles
