#pragma once
// The watch list's bookmarks on Linux: the item's real path, device and inode (platform/system/FileBookmark.h).
// There is no security scope: access is never granted, so there is none to end.
#include "Kestrane/extras/WatchBookmarking.h"

namespace vestagon {

class SecurityScopedBookmarks final : public WatchBookmarking {
public:
    std::optional<platform::Data> bookmark(const std::string& path, bool readOnly) override;
    std::optional<Resolved> resolve(const platform::Data& bytes) override;
    bool startAccessing(const std::string&) override { return false; }
    void stopAccessing(const std::string&) override {}
};

}  // namespace vestagon
