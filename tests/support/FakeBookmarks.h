#pragma once
// Bookmarks the test scripts: by default the live ones (path, device, inode), with failures on demand and a
// record of the access started and ended.
#include <set>
#include <string>
#include <vector>

#include "Kestrane/extras/SecurityScopedBookmarks.h"

namespace testsupport {

class FakeBookmarks final : public vestagon::WatchBookmarking {
public:
    bool failBookmark = false;
    bool grantAccess = true;
    std::set<std::string> failResolve;               // paths whose bookmarks don't resolve
    std::set<std::string> staleResolve;              // paths whose bookmarks resolve stale
    std::vector<std::pair<std::string, bool>> made;  // path, read-only
    int started = 0;
    int stopped = 0;

    std::optional<platform::Data> bookmark(const std::string& path, bool readOnly) override {
        made.emplace_back(path, readOnly);
        if (failBookmark) return std::nullopt;
        return live.bookmark(path, readOnly);
    }
    std::optional<Resolved> resolve(const platform::Data& bytes) override {
        auto found = live.resolve(bytes);
        if (!found || failResolve.count(found->path)) return std::nullopt;
        if (staleResolve.count(found->path)) found->stale = true;
        return found;
    }
    bool startAccessing(const std::string&) override {
        if (grantAccess) ++started;
        return grantAccess;
    }
    void stopAccessing(const std::string&) override { ++stopped; }

private:
    vestagon::SecurityScopedBookmarks live;
};

}  // namespace testsupport
