#include "Kestrane/extras/KeptAside.h"

#include "Kestrane/account/WatchLog.h"
#include "platform/foundation/Files.h"

namespace vestagon {

bool keepAside(const std::filesystem::path& file, std::string_view subject) {
    auto aside = file.parent_path() /
                 (file.stem().string() + ".unreadable-" + platform::fileStamp(platform::Date::now()) + ".json");
    auto moved = platform::moveFile(file, aside);
    if (moved.ok()) {
        watchLog().notice("{}: the old file was kept aside as {}", platform::Public(subject), platform::Private(aside));
        return true;
    }
    if (moved.code == ENOENT) return true;
    watchLog().error("{}: the old file can't be kept aside ({}), so it is not written over", platform::Public(subject),
                     platform::Private(moved.message));
    return false;
}

}  // namespace vestagon
