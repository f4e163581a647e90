#pragma once
// Saved data of the extras that would be lost (unreadable, or partly read) is moved aside once, as
// "<stem>.unreadable-<stamp>.json" beside it, before the first save writes over it.
#include <filesystem>
#include <string_view>

namespace vestagon {

/// Moves `file` aside. True when it was moved or was not there: the save may go on. `subject` starts the
/// log lines ("watch list").
bool keepAside(const std::filesystem::path& file, std::string_view subject);

}  // namespace vestagon
