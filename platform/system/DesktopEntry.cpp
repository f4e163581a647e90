#include "platform/system/DesktopEntry.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "platform/foundation/Files.h"

namespace platform {

namespace {

constexpr std::string_view kSuffix = ".desktop";
constexpr std::size_t kLargestEntry = 1 << 20;

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trimmed(const std::string& text) {
    auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

bool isDesktopEntryPath(const std::string& path) {
    return path.size() >= kSuffix.size() && lowered(path.substr(path.size() - kSuffix.size())) == kSuffix;
}

std::string desktopFileID(const std::string& path) {
    if (!isDesktopEntryPath(path)) return "";
    std::string stem = path.substr(0, path.size() - kSuffix.size());
    auto below = stem.rfind("/applications/");
    std::string id = below != std::string::npos ? stem.substr(below + std::string_view("/applications/").size())
                                                : stem.substr(stem.find_last_of('/') + 1);
    std::replace(id.begin(), id.end(), '/', '-');
    return id;
}

std::optional<DesktopEntry> readDesktopEntry(const std::string& path) {
    if (!isDesktopEntryPath(path)) return std::nullopt;
    auto read = readFile(path, kLargestEntry);
    if (!read.ok()) return std::nullopt;
    std::istringstream lines(stringFrom(*read.data));
    DesktopEntry entry{desktopFileID(path), "", ""};
    bool inEntry = false;
    bool sawGroup = false;
    for (std::string line; std::getline(lines, line);) {
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
            sawGroup = sawGroup || inEntry;
            continue;
        }
        if (!inEntry) continue;
        auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = trimmed(line.substr(0, equals));
        std::string value = trimmed(line.substr(equals + 1));
        if (key == "Type" && entry.type.empty()) entry.type = value;
        if (key == "Name" && entry.name.empty()) entry.name = value;
    }
    if (!sawGroup) return std::nullopt;
    return entry;
}

std::vector<std::filesystem::path> desktopApplicationFolders() {
    std::vector<std::filesystem::path> out;
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (data && *data == '/')
        out.emplace_back(std::filesystem::path(data) / "applications");
    else if (home)
        out.emplace_back(std::filesystem::path(home) / ".local/share/applications");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= list.size()) {
        auto end = list.find(':', start);
        std::string one = list.substr(start, end - start);
        if (!one.empty() && one.front() == '/') out.emplace_back(std::filesystem::path(one) / "applications");
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

bool desktopEntryInstalled(const std::string& id) {
    if (id.empty() || id.find('/') != std::string::npos || id.front() == '.') return false;
    std::error_code ec;
    for (const auto& folder : desktopApplicationFolders()) {
        if (std::filesystem::is_regular_file(folder / (id + std::string(kSuffix)), ec)) return true;
        // An entry in a subfolder has its "/" as "-" in the id: try each "-" as a folder step.
        for (std::size_t dash = id.find('-'); dash != std::string::npos; dash = id.find('-', dash + 1)) {
            std::string nested = id;
            nested[dash] = '/';
            if (std::filesystem::is_regular_file(folder / (nested + std::string(kSuffix)), ec)) return true;
        }
    }
    return false;
}

}  // namespace platform
