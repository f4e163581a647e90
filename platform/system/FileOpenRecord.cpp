#include "platform/system/FileOpenRecord.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace platform {

namespace {

constexpr double kOwnOpenLasts = 2.0;
constexpr std::size_t kMostOpenings = 4096;

struct Record {
    std::mutex mutex;
    std::vector<std::pair<std::string, Date>> own;  // path, until when the note holds
    std::map<std::string, Date> openings;
};

Record& record() {
    static Record r;
    return r;
}

}  // namespace

void noteOwnFileOpen(const std::string& path) {
    auto& r = record();
    std::lock_guard lock(r.mutex);
    r.own.emplace_back(path, Date::now().adding(kOwnOpenLasts));
}

bool takeOwnFileOpen(const std::string& path) {
    auto& r = record();
    std::lock_guard lock(r.mutex);
    Date now = Date::now();
    std::erase_if(r.own, [&](const auto& note) { return note.second < now; });
    auto it = std::find_if(r.own.begin(), r.own.end(), [&](const auto& note) { return note.first == path; });
    if (it == r.own.end()) return false;
    r.own.erase(it);
    return true;
}

void noteFileOpened(const std::string& path, Date when) {
    auto& r = record();
    std::lock_guard lock(r.mutex);
    // A bound on memory: the oldest openings are forgotten first; they are long past the 30 s that count.
    if (r.openings.size() >= kMostOpenings && !r.openings.count(path)) {
        auto oldest = std::min_element(r.openings.begin(), r.openings.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
        r.openings.erase(oldest);
    }
    auto& date = r.openings[path];
    date = std::max(date, when);
}

std::optional<Date> lastFileOpening(const std::string& path) {
    auto& r = record();
    std::lock_guard lock(r.mutex);
    auto it = r.openings.find(path);
    if (it == r.openings.end()) return std::nullopt;
    return it->second;
}

void resetFileOpenRecord() {
    auto& r = record();
    std::lock_guard lock(r.mutex);
    r.own.clear();
    r.openings.clear();
}

}  // namespace platform
