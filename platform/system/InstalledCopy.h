#pragma once
// Where a program runs from, as the desktop and its updates see it, and the installed copy that a program run
// from anywhere else leaves alone.
//
//     if (auto installed = platform::installedCopyEntry("com.quorix.vestagon.desktop", program)) return;
//
// An installed copy lives under /usr/ or /opt/, or below ~/.local/: it may start at login, and the desktop
// entries it writes are its own. A program run from elsewhere (a build folder) writes its entries only while
// no installed copy's entry is found first; else the desktop would start the build folder's program, for
// links and from its launcher, in place of the installed one. Any thread.
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

enum class ProgramPlace {
    /// Under /usr/ but not /usr/local/: where a Debian package puts it.
    package,
    /// Under /usr/local/ or /opt/, or below the home folder's .local/: an install into a prefix.
    prefix,
    /// Anywhere else: a build folder.
    elsewhere,
};

/// Where the standardized `program` path lies; `home` is the home folder (none: ~/.local/ counts for nothing).
ProgramPlace programPlace(const std::filesystem::path& program, const std::filesystem::path& home);
/// The same for the running program and $HOME.
ProgramPlace runningProgramPlace();

/// When `program` runs from elsewhere: the installed program that the first desktop entry named `fileName` in
/// the application folders (DesktopEntry.h) starts, when it is present and not `program` itself. None
/// otherwise: `program` may write its own entries.
std::optional<std::filesystem::path> installedCopyEntry(const std::string& fileName,
                                                        const std::filesystem::path& program);

}  // namespace platform
