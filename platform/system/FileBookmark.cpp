#include "platform/system/FileBookmark.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "platform/foundation/Json.h"

namespace platform {

namespace {

// Bytes start with this tag and version, then a compact JSON object.
constexpr std::string_view kTag = "vbm1";

std::optional<std::string> realPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return std::nullopt;
    return std::string(buffer);
}

}  // namespace

Data encodeFileBookmark(const FileBookmark& bookmark) {
    Json body = JsonWriter()
                    .add("path", bookmark.path)
                    .add("device", bookmark.device)
                    .add("inode", bookmark.inode)
                    .add("readOnly", Json(bookmark.readOnly))
                    .json();
    return dataFrom(std::string(kTag) + dump(body));
}

std::optional<FileBookmark> decodeFileBookmark(const Data& bytes) {
    std::string text = stringFrom(bytes);
    if (text.compare(0, kTag.size(), kTag) != 0) return std::nullopt;
    auto json = parseJson(std::string_view(text).substr(kTag.size()));
    if (!json) return std::nullopt;
    auto path = readString(*json, "path");
    auto device = readUInt64(*json, "device");
    auto inode = readUInt64(*json, "inode");
    auto readOnly = readBool(*json, "readOnly");
    if (!path || !device || !inode || !readOnly || path->empty() || path->front() != '/') return std::nullopt;
    return FileBookmark{*path, *device, *inode, *readOnly};
}

std::optional<Data> makeFileBookmark(const std::string& path, bool readOnly) {
    auto real = realPath(path);
    struct stat info {};
    if (!real || ::stat(real->c_str(), &info) != 0) return std::nullopt;
    return encodeFileBookmark(
        {*real, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), readOnly});
}

std::optional<ResolvedBookmark> resolveFileBookmark(const Data& bytes) {
    auto bookmark = decodeFileBookmark(bytes);
    if (!bookmark) return std::nullopt;
    struct stat info {};
    if (::stat(bookmark->path.c_str(), &info) != 0) return std::nullopt;
    bool same = static_cast<std::uint64_t>(info.st_dev) == bookmark->device &&
                static_cast<std::uint64_t>(info.st_ino) == bookmark->inode;
    return ResolvedBookmark{bookmark->path, !same};
}

}  // namespace platform
