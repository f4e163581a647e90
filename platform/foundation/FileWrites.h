#pragma once
// Writes of many files at once, and of records that need not wait for the disk; see Files.h for the rules every
// file write keeps.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/Files.h"

namespace platform {

/// Writes `bytes` to `path` as writeFileAtomically() does, without waiting for the disk: after the program
/// stops at any moment a reader sees the old contents or the new, after the machine stops possibly neither.
/// For a record that costs a repeat at most when lost.
FileStatus replaceFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

/// One file of a batch written together: its name in the batch's folder and its bytes.
struct FileInFolder {
    std::string name;
    std::span<const std::uint8_t> bytes;
};
/// Writes files into one folder as writeFileAtomically() writes each, but flushed to disk together (the files
/// in one flush, then the folder once), so that a batch costs about what one file does. The files are open
/// together until the flush: the caller bounds the batch. The status of each, in order.
std::vector<FileStatus> writeFilesAtomically(const std::filesystem::path& folder, std::span<const FileInFolder> files);

}  // namespace platform
