#include "platform/foundation/DefaultsWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <thread>

#include "platform/foundation/Logger.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

const Logger& log() {
    static const Logger logger("defaults");
    return logger;
}

}  // namespace

DefaultsWatcher& DefaultsWatcher::shared() {
    static auto* watcher = new DefaultsWatcher();  // its thread runs until the process ends
    return *watcher;
}

void DefaultsWatcher::watch(const std::shared_ptr<Defaults>& store) {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) {
        fd_ = ::inotify_init1(IN_CLOEXEC);
        if (fd_ < 0) {
            log().error("defaults: changes by other programs will not be seen: no inotify");
            return;
        }
        std::thread([this] { run(); }).detach();
    }
    fs::path folder = store->filePath().parent_path();
    int wd = ::inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE);
    if (wd < 0) {
        log().error("defaults: changes by other programs to {} will not be seen", store->filePath());
        return;
    }
    folders_[wd] = folder;
    auto& list = stores_[store->filePath()];
    std::erase_if(list, [](const auto& w) { return w.expired(); });
    list.push_back(store);
}

void DefaultsWatcher::run() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        std::vector<std::shared_ptr<Defaults>> changed;
        {
            std::lock_guard lock(mutex_);
            for (char* p = buffer; p < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                p += sizeof(inotify_event) + event->len;
                if (event->len == 0) continue;
                auto folder = folders_.find(event->wd);
                if (folder == folders_.end()) continue;
                auto found = stores_.find(folder->second / event->name);
                if (found == stores_.end()) continue;
                for (auto& weak : found->second)
                    if (auto store = weak.lock()) changed.push_back(std::move(store));
            }
        }
        for (auto& store : changed) store->fileChangedElsewhere();
    }
}

}  // namespace platform
