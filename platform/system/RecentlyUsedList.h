#pragma once
// The desktop's recently-used list ($XDG_DATA_HOME/recently-used.xbel, default
// ~/.local/share/recently-used.xbel), where desktop applications record the files they open.
//
//   auto when = platform::recentlyUsedDate("/home/ann/Notes/plan.odt");   // none when not listed
//
// A path's date is the later of its "modified" and "visited" times. The file is read size-capped (16 MiB);
// a file that can't be read lists nothing. Reads are cached until the file changes; safe from any thread.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"

namespace platform {

std::filesystem::path recentlyUsedFile();
/// The paths of local files in the list at `file`, each with its date.
std::map<std::string, Date> readRecentlyUsed(const std::filesystem::path& file);
std::optional<Date> recentlyUsedDate(const std::string& path);

}  // namespace platform
