#include "platform/system/InstalledCopy.h"

#include <glib.h>

#include <cstdlib>
#include <memory>

#include "platform/foundation/Files.h"
#include "platform/system/DesktopEntry.h"

namespace platform {

namespace {

bool beginsWith(const std::string& path, const std::string& prefix) {
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

std::filesystem::path homeFolder() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

// The program an entry's Exec line starts (its first argument, unquoted as the desktop does); none when the
// file is no regular file of a desktop entry's size or does not read as one. Read by our own bounded reader,
// and only then handed to GLib, which would read a FIFO or a sparse file of gibibytes to its end.
std::optional<std::filesystem::path> entryProgram(const std::filesystem::path& entry) {
    auto read = readFile(entry, maxTextFileBytes);
    if (!read.ok()) return std::nullopt;
    const std::string text = stringFrom(*read.data);
    std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> file(g_key_file_new(), g_key_file_free);
    if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) return std::nullopt;
    std::unique_ptr<char, decltype(&g_free)> exec(g_key_file_get_string(file.get(), "Desktop Entry", "Exec", nullptr),
                                                  g_free);
    if (!exec) return std::nullopt;
    int count = 0;
    char** arguments = nullptr;
    if (!g_shell_parse_argv(exec.get(), &count, &arguments, nullptr)) return std::nullopt;
    std::filesystem::path program = count > 0 ? arguments[0] : "";
    g_strfreev(arguments);
    if (program.empty()) return std::nullopt;
    return program;
}

}  // namespace

ProgramPlace programPlace(const std::filesystem::path& program, const std::filesystem::path& home) {
    if (!program.is_absolute()) return ProgramPlace::elsewhere;
    std::string path = program.lexically_normal().string();
    if (beginsWith(path, "/usr/local/") || beginsWith(path, "/opt/")) return ProgramPlace::prefix;
    if (beginsWith(path, "/usr/")) return ProgramPlace::package;
    std::string base = home.lexically_normal().string();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (home.is_absolute() && base != "/" && beginsWith(path, base + "/.local/")) return ProgramPlace::prefix;
    return ProgramPlace::elsewhere;
}

ProgramPlace runningProgramPlace() {
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? ProgramPlace::elsewhere : programPlace(program, homeFolder());
}

std::optional<std::filesystem::path> installedCopyEntry(const std::string& fileName,
                                                        const std::filesystem::path& program) {
    auto home = homeFolder();
    if (programPlace(program, home) != ProgramPlace::elsewhere) return std::nullopt;
    std::error_code error;
    for (const auto& folder : desktopApplicationFolders()) {
        auto entry = folder / fileName;
        if (!std::filesystem::is_regular_file(entry, error)) continue;
        // The first entry found is the one the desktop reads.
        auto other = entryProgram(entry);
        if (!other || programPlace(*other, home) == ProgramPlace::elsewhere) return std::nullopt;
        if (!std::filesystem::is_regular_file(*other, error) || std::filesystem::equivalent(*other, program, error))
            return std::nullopt;
        return other;
    }
    return std::nullopt;
}

}  // namespace platform
