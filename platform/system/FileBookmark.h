#pragma once
// A saved reference to a file or folder, the way the watch list keeps the items the owner chose.
//
//   auto bytes = platform::makeFileBookmark("/home/ann/Notes", true);     // none when nothing is there
//   auto found = platform::resolveFileBookmark(*bytes);                    // none: nothing there any more
//   if (found && found->stale) ...                                         // another item took its place
//
// The bytes are a small versioned record: the item's real path, its device and inode numbers and whether
// it was chosen for reading only. Resolving looks at the path again: the item is found there, stale when
// its inode or device changed (the item was replaced, or moved away and another put there), and not found
// when nothing is at the path. Items that are moved are not followed. Linux has no security scope, so
// access is never granted and never has to be ended.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"

namespace platform {

struct FileBookmark {
    std::string path;  // the real path when the bookmark was made
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool readOnly = true;

    bool operator==(const FileBookmark&) const = default;
};

struct ResolvedBookmark {
    std::string path;
    bool stale = false;
};

/// The bookmark of the item at `path`; none when the item can't be found.
std::optional<Data> makeFileBookmark(const std::string& path, bool readOnly);
/// Where the bookmarked item is now; none when the bytes are no bookmark or nothing is at its path.
std::optional<ResolvedBookmark> resolveFileBookmark(const Data& bytes);

/// The record in the bytes (for tests and diagnostics); none when they are no bookmark of this version.
std::optional<FileBookmark> decodeFileBookmark(const Data& bytes);
Data encodeFileBookmark(const FileBookmark& bookmark);

}  // namespace platform
