#include "Kestrane/extras/SecurityScopedBookmarks.h"

#include "platform/system/FileBookmark.h"

namespace vestagon {

std::optional<platform::Data> SecurityScopedBookmarks::bookmark(const std::string& path, bool readOnly) {
    return platform::makeFileBookmark(path, readOnly);
}

std::optional<WatchBookmarking::Resolved> SecurityScopedBookmarks::resolve(const platform::Data& bytes) {
    auto found = platform::resolveFileBookmark(bytes);
    if (!found) return std::nullopt;
    return Resolved{found->path, found->stale};
}

}  // namespace vestagon
