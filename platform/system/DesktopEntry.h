#pragma once
// The desktop's application entries (".desktop" files): what the watch list takes for an application.
//
//   auto entry = platform::readDesktopEntry("/usr/share/applications/org.gnome.Calculator.desktop");
//   if (entry && entry->type == "Application") watch(entry->id, entry->name);
//
// The id is the desktop-file id: the path below an "applications" folder with "/" made "-", without
// ".desktop" (any letter case); outside such a folder, the file name without it. None when the file can't
// be read, is not a desktop entry or is larger than 1 MiB.
#include <optional>
#include <string>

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

}  // namespace platform
