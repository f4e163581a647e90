#pragma once
// Watches the folders of the defaults stores for changes by other processes and tells the stores whose file
// changed. One for the process: its thread blocks on inotify until the process ends. Internal to
// platform/foundation.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/Defaults.h"

namespace platform {

class DefaultsWatcher {
public:
    static DefaultsWatcher& shared();

    void watch(const std::shared_ptr<Defaults>& store);

private:
    void run();

    std::mutex mutex_;
    int fd_ = -1;
    std::map<int, std::filesystem::path> folders_;
    std::map<std::filesystem::path, std::vector<std::weak_ptr<Defaults>>> stores_;
};

}  // namespace platform
