#include "Kestrane/alerts/OutboxFiles.h"

#include <unistd.h>
#include <charconv>
#include <system_error>

#include "Kestrane/account/WatchLog.h"
#include "Kestrane/alerts/AlertWatchOp.h"
#include "platform/foundation/Files.h"

namespace vestagon {

namespace fs = std::filesystem;

namespace {

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool itemExists(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

}  // namespace

fs::path defaultOutboxFolder() { return platform::applicationSupportFolder() / "outbox"; }

void prepareFolder(const fs::path& folder) {
    if (auto made = platform::makeOwnFolder(folder); !made)
        watchLog().error("outbox: folder not made: {}", platform::Private(made.message));
}

bool isOutboxFileName(std::string_view name) {
    constexpr std::string_view head = "watch-";
    if (name.substr(0, head.size()) != head) return false;
    std::string_view rest = name.substr(head.size());
    if (rest.size() > 4 && rest.substr(rest.size() - 4) == ".jpg")
        return platform::UUID::parse(rest.substr(0, rest.size() - 4)).has_value();
    if (rest.size() > 5 && rest.substr(rest.size() - 5) == ".json") {
        std::string_view stem = rest.substr(0, rest.size() - 5);
        auto dash = stem.rfind('-');
        if (dash == std::string_view::npos) return false;
        return allDigits(stem.substr(dash + 1)) && platform::UUID::parse(stem.substr(0, dash)).has_value();
    }
    return false;
}

std::vector<std::string> outboxFileNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return names;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        std::string name = it->path().filename().string();
        if (isOutboxFileName(name)) names.push_back(std::move(name));
    }
    return names;
}

std::optional<std::int64_t> fileSize(const fs::path& file) {
    std::error_code error;
    auto size = fs::file_size(file, error);
    if (error) return std::nullopt;
    return static_cast<std::int64_t>(size);
}

bool placeFile(const fs::path& source, const fs::path& destination) {
    std::error_code error;
    if (itemExists(destination)) {
        auto there = fileSize(destination);
        auto here = fileSize(source);
        if ((!there && !here) || (there && here && *there == *here)) return true;
        if (!fs::remove(destination, error) || error) return false;
    }
    if (::link(source.c_str(), destination.c_str()) == 0) return true;
    fs::path partial = destination;
    partial += ".partial";
    fs::remove(partial, error);
    auto bytes = platform::readFile(source);
    if (!bytes.ok() || !platform::writeFileAtomically(partial, *bytes.data)) return false;
    fs::rename(partial, destination, error);
    if (!error) return true;
    fs::remove(partial, error);
    return false;
}

std::string WatchTaskInfo::sendKey() const { return AlertWatchOp::sendKeyOf(id, attempt); }

std::optional<WatchTaskInfo> parseTaskDescription(const std::optional<std::string>& description) {
    if (!description) return std::nullopt;
    std::string_view text = *description;
    std::string_view parts[3];
    for (auto& part : parts) {
        auto bar = text.find('|');
        if (bar == std::string_view::npos) return std::nullopt;
        part = text.substr(0, bar);
        text = text.substr(bar + 1);
    }
    if (parts[0] != "watch") return std::nullopt;
    auto id = platform::UUID::parse(parts[1]);
    if (!id) return std::nullopt;
    std::string_view number = parts[2];
    const bool plus = !number.empty() && number.front() == '+';
    if (plus) number.remove_prefix(1);
    if (number.empty() || (plus && number.front() == '-')) return std::nullopt;
    std::int64_t attempt = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), attempt);
    if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
    WatchTaskInfo info{*id, attempt, std::nullopt};
    if (!text.empty()) info.cleanup = std::string(text);
    return info;
}

std::string watchTaskDescription(const platform::UUID& id, std::int64_t attempt,
                                 const std::optional<fs::path>& bodyFile) {
    return "watch|" + id.uuidString() + "|" + std::to_string(attempt) + "|" + (bodyFile ? bodyFile->string() : "");
}

bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace vestagon
