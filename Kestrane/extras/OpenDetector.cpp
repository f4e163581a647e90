#include "Kestrane/extras/OpenDetector.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cmath>
#include <memory>

#include "Kestrane/account/WatchLog.h"

namespace vestagon {

namespace flag = platform::file_event_flag;

namespace {

constexpr double kMovedAtLeast = 0.0005;
constexpr double kRecentWithin = 30.0;

bool existsOnDisk(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

}  // namespace

std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> out;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return out;
    while (auto* entry = ::readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        out.push_back(joined(folder, name));
    }
    return out;
}

OpenDetector::OpenDetector(std::vector<Watched> watched, LastUsed lastUsed, std::function<platform::Date()> now,
                           ListFolder list, Exists exists)
    : watched_(std::move(watched)),
      lastUsed_(std::move(lastUsed)),
      now_(std::move(now)),
      list_(list ? std::move(list) : ListFolder(listFolder)),
      exists_(exists ? std::move(exists) : Exists(existsOnDisk)) {
    for (std::size_t i = 0; i < watched_.size(); ++i) {
        auto& map = watched_[i].mode == Watched::Mode::folder ? folders_ : exact_;
        map.emplace(watched_[i].path, i);  // the first entry of a path wins
    }
}

void OpenDetector::prime(const OpenDetector* previous) {
    std::unordered_set<platform::UUID> ids;
    if (previous)
        for (const auto& w : previous->watched_) ids.insert(w.target.id);
    for (const auto& w : watched_) {
        if (abandoned_) return;
        primeEntry(w, ids.count(w.target.id) ? previous : nullptr);
    }
    primed_ = !abandoned_;
}

void OpenDetector::primeEntry(const Watched& w, const OpenDetector* carried) {
    auto baseline = [&](const std::string& p) {
        std::optional<platform::Date> d;
        if (carried) {
            if (auto it = carried->seen_.find(p); it != carried->seen_.end()) d = it->second;
        }
        if (!d) d = lastUsed_(p);
        if (d)
            seen_[p] = *d;
        else
            seen_.erase(p);
    };
    if (w.mode != Watched::Mode::folder) {
        baseline(w.path);
        return;
    }
    const auto items = list_(w.path);
    // The sign that a baseline is under way, and how large it is: a large folder takes a while.
    watchLog().notice("watch: a watched folder's baseline begins, {} items", items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (abandoned_) {
            watchLog().notice("watch: a watched folder's baseline stopped after {} of {} items", i, items.size());
            return;
        }
        baseline(items[i]);
    }
}

std::vector<std::string> OpenDetector::streamPaths() const {
    std::vector<std::string> out;
    std::unordered_set<std::string, platform::KeyedStringHash> had;
    for (const auto& w : watched_)
        if (had.insert(w.path).second) out.push_back(w.path);
    return out;
}

bool OpenDetector::isOpening(const std::string& path) {
    auto current = lastUsed_(path);
    if (!current) return false;
    std::optional<platform::Date> previous;
    if (auto it = seen_.find(path); it != seen_.end()) previous = it->second;
    seen_[path] = *current;
    if (previous && current->since(*previous) <= kMovedAtLeast) return false;
    return std::fabs(current->since(now_())) <= kRecentWithin;
}

std::optional<std::pair<const OpenDetector::Watched*, std::string>> OpenDetector::match(const std::string& path) const {
    std::string p = path.size() >= 2 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    if (auto it = exact_.find(p); it != exact_.end()) return std::make_pair(&watched_[it->second], p);
    auto slash = p.find_last_of('/');
    if (slash == std::string::npos) return std::nullopt;
    std::string parent = slash == 0 ? std::string("/") : p.substr(0, slash);
    if (parent == p) return std::nullopt;
    if (auto it = folders_.find(parent); it != folders_.end()) return std::make_pair(&watched_[it->second], p);
    return std::nullopt;
}

OpenDetector::Result OpenDetector::process(const std::vector<FileEvent>& events) {
    Result result;
    // Without a whole baseline every item with a recent date would pass for an opening.
    if (!primed_) return result;
    std::unordered_set<platform::UUID> found;
    auto opened = [&](const WatchTarget& target) {
        if (found.insert(target.id).second) result.opened.push_back(target);
    };
    for (const auto& event : events) {
        if (event.flags & flag::rootChanged) {
            result.needsRebuild = true;
            continue;
        }
        if (event.flags & flag::mustScanSubDirs) {
            for (const auto& w : watched_) {
                if (abandoned_) return result;
                if (w.mode == Watched::Mode::folder) {
                    for (const auto& p : list_(w.path))
                        if (!abandoned_ && isOpening(p)) opened(w.target);
                } else if (isOpening(w.path)) {
                    opened(w.target);
                }
            }
            continue;
        }
        auto matched = match(event.path);
        if (!matched) continue;
        const auto& [w, p] = *matched;
        if ((event.flags & (flag::itemRemoved | flag::itemRenamed)) && !exists_(p)) {
            if (w->mode == Watched::Mode::decoy) result.gone.push_back({w->target, w->folder, w->fileName});
            if (w->mode == Watched::Mode::file) result.needsRebuild = true;
            continue;
        }
        constexpr auto looked = flag::itemCreated | flag::itemInodeMetaMod | flag::itemModified | flag::itemXattrMod;
        if ((event.flags & looked) && isOpening(p)) opened(w->target);
    }
    return result;
}

}  // namespace vestagon
