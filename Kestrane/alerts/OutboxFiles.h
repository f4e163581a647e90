#pragma once
// The file functions that the check-in watch and the e-mail alert sender share: their folders, the outbox
// name rule, placing a file from an earlier folder, and reading an upload's task description back.
//
// Nothing here throws or hands a file error to its caller: a failure is ignored or becomes the result.
// Folders are made 0700, files 0600. Runs on the caller's thread and keeps no state.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/UUID.h"

namespace vestagon {

/// "outbox" in the program's Application Support folder. Building it creates nothing.
std::filesystem::path defaultOutboxFolder();
/// Makes the folder and its parents; errors (an existing folder included) are ignored.
void prepareFolder(const std::filesystem::path& folder);
/// "watch-<UUID>.jpg" or "watch-<UUID>-<digits>.json", letter case as written.
bool isOutboxFileName(std::string_view name);
/// The names in `folder` that pass the rule; an empty list when it cannot be listed.
std::vector<std::string> outboxFileNames(const std::filesystem::path& folder);
std::optional<std::int64_t> fileSize(const std::filesystem::path& file);
/// True when `destination` holds the file afterwards: one of the same size is kept, else a hard link, else a
/// copy through "<name>.partial". The source is never changed.
bool placeFile(const std::filesystem::path& source, const std::filesystem::path& destination);

/// What the task description "watch|<op id>|<attempt>|<cleanup path>" of a check-in upload says.
struct WatchTaskInfo {
    platform::UUID id;
    std::int64_t attempt = 0;
    std::optional<std::string> cleanup;  // the body file the upload reads; none when empty

    std::string sendKey() const;
    bool operator==(const WatchTaskInfo&) const = default;
};
std::optional<WatchTaskInfo> parseTaskDescription(const std::optional<std::string>& description);
std::string watchTaskDescription(const platform::UUID& id, std::int64_t attempt,
                                 const std::optional<std::filesystem::path>& bodyFile);

/// True when `name` is one plain file name (no folder part, not "." or ".."), so that it stays inside the
/// folder it is joined to.
bool isPlainFileName(std::string_view name);

}  // namespace vestagon
