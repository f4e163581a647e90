#pragma once
// Names and places of the items the owner chooses to watch: the name shown for an item, the cleaning of
// every shown name, the real path two choices are compared by, and the synced places that can't be watched.
// Pure functions over paths; nothing here changes the disk.
#include <optional>
#include <string>
#include <string_view>

namespace vestagon {

enum class CloudPlace { iCloudDrive, cloudStorage };

/// The shown name of an item: its last path component, cleaned.
std::string itemName(const std::string& path);
/// Bidirectional marks removed, other control and format characters made spaces, trimmed, at most 80
/// user-perceived characters.
std::string cleanName(std::string_view text);
/// The real path: links, "." and ".." resolved; else the real folder with the last component joined back;
/// else the path unchanged.
std::string canonicalPath(const std::string& path);
/// The synced place an item lies in, by the folders such places are kept under.
std::optional<CloudPlace> cloudPlace(const std::string& path);
std::string cloudRefusal(CloudPlace place, std::string_view name);

/// Whitespace and line breaks trimmed at both ends.
std::string trimmedName(std::string_view text);
/// The number of user-perceived characters (grapheme clusters).
std::size_t characterCount(std::string_view text);

}  // namespace vestagon
