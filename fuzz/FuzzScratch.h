#pragma once
// What the fuzz targets share: the input as text or bytes, and a private scratch folder for the readers
// that take a file. The scratch folder is made once per process under the system's temporary folder, the
// XDG folders point into it (so that nothing reads or writes the user's own data), and it is removed when
// the process ends normally.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

namespace fuzzing {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline std::span<const std::uint8_t> bytes(const std::uint8_t* data, std::size_t size) { return {data, size}; }

/// The scratch folder; made, and the XDG variables set, on the first call.
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vestagon-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::filesystem::path made(pattern);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            std::filesystem::create_directories(made / name);
            ::setenv(name, (made / name).c_str(), 1);
        }
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("HOME", made.c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch(), ec);
        });
        return made;
    }();
    return folder;
}

/// An empty folder `name` in the scratch folder (emptied when it exists).
inline std::filesystem::path freshFolder(std::string_view name) {
    std::filesystem::path folder = scratch() / name;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    return folder;
}

/// Writes the input to `file` whole.
inline void writeInput(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

/// Splits the input at the first byte equal to `separator`: the part before and the part after.
inline std::pair<std::string_view, std::string_view> split(std::string_view input, char separator = '\n') {
    auto at = input.find(separator);
    if (at == std::string_view::npos) return {input, {}};
    return {input.substr(0, at), input.substr(at + 1)};
}

}  // namespace fuzzing
