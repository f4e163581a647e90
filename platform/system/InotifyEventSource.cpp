#include "platform/system/InotifyEventSource.h"

#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/foundation/Logger.h"
#include "platform/runtime/Clock.h"
#include "platform/system/FileOpenRecord.h"
#include "platform/system/RecentlyUsedList.h"

namespace platform {

namespace flag = file_event_flag;

namespace {

const Logger& log() {
    static const Logger logger("watch");
    return logger;
}

constexpr auto kBatch = std::chrono::milliseconds(200);
constexpr std::uint32_t kFolderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_CLOSE_WRITE |
                                      IN_OPEN | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string parentOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string userHome() {
    std::string home;
    if (auto* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        char real[PATH_MAX];
        home = ::realpath(entry->pw_dir, real) ? std::string(real) : std::string(entry->pw_dir);
    } else if (const char* env = std::getenv("HOME")) {
        home = env;
    }
    return home;
}

Date wallNow() { return Date{LiveClock().wallSeconds()}; }

}  // namespace

std::vector<std::string> exclusionPaths(const std::vector<std::string>& paths, const std::string& home) {
    std::string lib = joined(home, "Library");
    bool above = false;
    for (const auto& p : paths) {
        std::string prefix = p.ends_with('/') ? p : p + "/";
        if (lib.starts_with(prefix)) above = true;
    }
    if (!above) return {};
    for (const auto& p : paths)
        if (p == lib || p.starts_with(lib + "/")) return {};
    return {lib};
}

struct InotifyEventSource::Watch {
    EventQueue* queue = nullptr;
    Deliver deliver;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    int fd = -1;
    int wake = -1;
    std::thread reader;

    std::set<std::string> paths;    // the watched paths themselves
    std::set<std::string> folders;  // watched paths that are folders: their items count
    std::vector<std::string> excluded;
    std::map<int, std::string> byDescriptor;
    int recentFolderWatch = -1;
    std::string recentFile;
    std::map<std::string, Date> recentDates;

    std::mutex mutex;  // guards what follows, between the reader and flush()
    std::vector<FileEvent> pending;

    ~Watch() {
        if (fd >= 0) ::close(fd);
        if (wake >= 0) ::close(wake);
    }

    bool counts(const std::string& path) const {
        for (const auto& lib : excluded)
            if (path == lib || path.starts_with(lib + "/")) return false;
        return paths.count(path) || folders.count(parentOf(path));
    }

    void recentListChanged(std::vector<FileEvent>& out) {
        auto now = readRecentlyUsed(recentFile);
        for (const auto& [path, date] : now) {
            auto before = recentDates.find(path);
            if ((before == recentDates.end() || date > before->second) && counts(path))
                out.push_back({path, flag::itemXattrMod});
        }
        recentDates = std::move(now);
    }

    /// Reads what inotify holds now into `pending`. Caller holds `mutex`.
    void drain() {
        alignas(inotify_event) std::array<char, 16384> buffer{};
        for (;;) {
            ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n <= 0) return;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                translate(*e, e->len ? std::string(e->name) : std::string());
            }
        }
    }

    void translate(const inotify_event& e, const std::string& name) {
        if (e.mask & IN_Q_OVERFLOW) {
            pending.push_back({"", flag::mustScanSubDirs});
            return;
        }
        auto folder = byDescriptor.find(e.wd);
        if (folder == byDescriptor.end()) return;
        if (e.wd == recentFolderWatch && joined(folder->second, name) == recentFile &&
            (e.mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE))) {
            recentListChanged(pending);
        }
        if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
            if (paths.count(folder->second) || folders.count(folder->second) || isWatchedParent(folder->second))
                pending.push_back({folder->second, flag::rootChanged});
            return;
        }
        if (name.empty()) return;
        std::string path = joined(folder->second, name);
        if (!counts(path)) return;
        std::uint32_t flags = 0;
        if (e.mask & IN_CREATE) flags |= flag::itemCreated;
        if (e.mask & IN_DELETE) flags |= flag::itemRemoved;
        if (e.mask & (IN_MOVED_FROM | IN_MOVED_TO)) flags |= flag::itemRenamed;
        if (e.mask & IN_ATTRIB) flags |= flag::itemInodeMetaMod;
        if (e.mask & IN_CLOSE_WRITE) flags |= flag::itemModified;
        // A named folder is a sub-folder opened inside a watched one; the listing of a watched folder itself
        // comes without a name and never gets here.
        if ((e.mask & IN_OPEN) && !takeOwnFileOpen(path)) {
            noteFileOpened(path, wallNow());
            flags |= flag::itemXattrMod;
        }
        if (flags) pending.push_back({path, flags});
    }

    bool isWatchedParent(const std::string& folder) const {
        for (const auto& p : paths)
            if (parentOf(p) == folder) return true;
        return false;
    }

    void post(std::vector<FileEvent> batch) {
        queue->async([alive = alive, deliver = deliver, batch = std::move(batch)] {
            if (*alive) deliver(batch);
        });
    }

    void run() {
        std::optional<std::chrono::steady_clock::time_point> due;
        for (;;) {
            int timeout = -1;
            if (due) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*due -
                                                                                  std::chrono::steady_clock::now());
                timeout = static_cast<int>(std::max<std::int64_t>(0, left.count()));
            }
            std::array<pollfd, 2> waits{{{fd, POLLIN, 0}, {wake, POLLIN, 0}}};
            int ready = ::poll(waits.data(), waits.size(), timeout);
            if (ready < 0 && errno != EINTR) return;
            if (waits[1].revents & POLLIN) return;
            std::lock_guard lock(mutex);
            if (waits[0].revents & POLLIN) {
                drain();
                if (!pending.empty() && !due) due = std::chrono::steady_clock::now() + kBatch;
            }
            if (due && std::chrono::steady_clock::now() >= *due) {
                due.reset();
                if (!pending.empty()) post(std::exchange(pending, {}));
            }
        }
    }
};

InotifyEventSource::InotifyEventSource() = default;

InotifyEventSource::~InotifyEventSource() { stop(); }

bool InotifyEventSource::start(const std::vector<std::string>& paths, EventQueue& queue, Deliver deliver) {
    stop();
    if (paths.empty()) return true;
    auto w = std::make_shared<Watch>();
    w->queue = &queue;
    w->deliver = std::move(deliver);
    w->fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    w->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (w->fd < 0 || w->wake < 0) {
        log().error("file watch: inotify can't be used (errno {})", errno);
        return false;
    }
    w->excluded = exclusionPaths(paths, userHome());
    std::set<std::string> watchedFolders;
    for (const auto& p : paths) {
        w->paths.insert(p);
        bool folder = isFolder(p);
        if (folder) w->folders.insert(p);
        watchedFolders.insert(folder ? p : parentOf(p));
    }
    w->recentFile = recentlyUsedFile().string();
    watchedFolders.insert(parentOf(w->recentFile));
    for (const auto& folder : watchedFolders) {
        int wd = ::inotify_add_watch(w->fd, folder.c_str(), kFolderMask);
        if (wd < 0) continue;  // a folder that isn't there: nothing in it to see until the next watch
        w->byDescriptor[wd] = folder;
        if (folder == parentOf(w->recentFile)) w->recentFolderWatch = wd;
    }
    w->recentDates = readRecentlyUsed(w->recentFile);
    w->reader = std::thread([raw = w.get()] { raw->run(); });
    watch_ = std::move(w);
    return true;
}

void InotifyEventSource::stop() {
    if (!watch_) return;
    auto w = std::move(watch_);
    std::uint64_t one = 1;
    (void)!::write(w->wake, &one, sizeof one);  // fails only when the counter is full: the reader is woken
    if (w->reader.joinable()) w->reader.join();
    // Batches still queued are dropped; one under way ends on the queue. The main actor never waits for the
    // queue, whose job may be a large folder's baseline.
    *w->alive = false;
}

void InotifyEventSource::flush() {
    if (!watch_) return;
    auto w = watch_;
    std::vector<FileEvent> batch;
    {
        std::lock_guard lock(w->mutex);
        w->drain();
        batch = std::exchange(w->pending, {});
    }
    if (batch.empty()) return;
    // Delivered even when stop() follows: what happened before a rebuild is judged by the watch it happened
    // under, after that watch's jobs queued before it.
    w->queue->async([deliver = w->deliver, batch = std::move(batch)] { deliver(batch); });
}

std::unique_ptr<FileEventSource> makeFileEventSource() { return std::make_unique<InotifyEventSource>(); }

std::optional<Date> lastUsedDate(const std::string& path) {
    auto opened = lastFileOpening(path);
    auto listed = recentlyUsedDate(path);
    if (opened && listed) return std::max(*opened, *listed);
    return opened ? opened : listed;
}

}  // namespace platform
