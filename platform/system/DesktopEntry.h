#pragma once
// The desktop's application entries (".desktop" files): what the watch list takes for an application.
//
//   auto entry = platform::readDesktopEntry("/usr/share/applications/org.gnome.Calculator.desktop");
//   if (entry && entry->type == "Application") watch(entry->id, entry->name);
//
// The id is the desktop-file id: the path below an "applications" folder with "/" made "-", without
// ".desktop" (any letter case); outside such a folder, the file name without it. None when the file can't
// be read, is not a desktop entry or is larger than 1 MiB.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct DesktopEntry {
    std::string id;
    std::string type;  // the "Type" key of the "[Desktop Entry]" group
    std::string name;  // its untranslated "Name" key; may be empty
};

/// True when `path` ends in ".desktop", in any letter case.
bool isDesktopEntryPath(const std::string& path);
/// The desktop-file id that `path` names; empty when there is none (".desktop" alone).
std::string desktopFileID(const std::string& path);
std::optional<DesktopEntry> readDesktopEntry(const std::string& path);

/// The folders desktop entries are installed in, first match wins: $XDG_DATA_HOME/applications (else
/// ~/.local/share/applications), then "applications" in each folder of $XDG_DATA_DIRS (else /usr/local/share
/// and /usr/share).
std::vector<std::filesystem::path> desktopApplicationFolders();
/// An entry with the desktop-file id `id` is installed in one of those folders ("a-b" also as "a/b.desktop").
bool desktopEntryInstalled(const std::string& id);

}  // namespace platform
