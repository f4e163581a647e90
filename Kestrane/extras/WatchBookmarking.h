#pragma once
// How the watch list and the watch monitor keep and find again the items the owner chose: bookmark bytes
// made from a path, resolved back to a path. Access that startAccessing() grants is ended with
// stopAccessing() on every path out; where the system has no such access, startAccessing() answers false.
#include <optional>
#include <string>

#include "platform/foundation/Data.h"

namespace vestagon {

class WatchBookmarking {
public:
    struct Resolved {
        std::string path;
        bool stale = false;  // the bookmark should be made again
    };

    virtual ~WatchBookmarking() = default;
    /// Bookmark bytes of the item at `path`: for reading only (files, folders) or for writing too (a
    /// tripwire's folder). None when it can't be made.
    virtual std::optional<platform::Data> bookmark(const std::string& path, bool readOnly) = 0;
    virtual std::optional<Resolved> resolve(const platform::Data& bytes) = 0;
    virtual bool startAccessing(const std::string& path) = 0;
    virtual void stopAccessing(const std::string& path) = 0;
};

}  // namespace vestagon
