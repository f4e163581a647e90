#pragma once
// Desktop entries, D-Bus service files and the autostart entry: how the program makes itself known to the
// desktop on Linux. Each file is written only when its text changed, atomically.
//
//     auto exec = platform::DesktopFiles::execLine({programPath, "--login-item"});
//     // "/home/ann/My Apps/Vestagon" --login-item   (quoted and escaped by the desktop-entry rules)
//
// The Exec rules: an argument with a reserved character is put in double quotes, inside which `"`, `` ` ``,
// `$` and `\` take a backslash; a literal "%" is written "%%"; the whole value then takes the string
// escapes of a desktop file (a backslash doubled). GIO's own parser reads such a line back whole.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::DesktopFiles {

/// One argument of an Exec line.
std::string execArgument(std::string_view argument);
/// The Exec value (before the desktop file's string escapes) of these arguments, then `fieldCode` when given.
std::string execLine(const std::vector<std::string>& arguments, std::string_view fieldCode = {});
/// A value written into a desktop file: backslash, newline, tab and carriage return escaped.
std::string escapeValue(std::string_view value);

/// The application's own id ("com.quorix.vestagon") and the files named after it.
inline constexpr char applicationID[] = "com.quorix.vestagon";
/// $XDG_DATA_HOME (default ~/.local/share).
std::filesystem::path dataHome();
/// $XDG_CONFIG_HOME (default ~/.config).
std::filesystem::path configHome();

/// Writes `text` to `path` (its folder made 0700 when missing) unless the file already holds exactly that.
/// True when the file holds `text` afterwards.
bool writeIfChanged(const std::filesystem::path& path, const std::string& text);

/// The path of the running program (/proc/self/exe); none when it cannot be read.
std::optional<std::filesystem::path> runningProgram();

}  // namespace platform::DesktopFiles
