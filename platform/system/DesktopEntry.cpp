#include "platform/system/DesktopEntry.h"

#include <algorithm>
#include <cctype>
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
    auto read = readFile(path);
    if (!read.ok() || read.data->size() > kLargestEntry) return std::nullopt;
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

}  // namespace platform
