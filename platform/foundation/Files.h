#pragma once
// Files and folders the way the system keeps them: written atomically, readable by the owner alone
// (files 0600, folders 0700), in the XDG folders of the user.
#include <cerrno>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/Buffer.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"

namespace platform {

/// The outcome of a file operation: errno (0 on success) and a sentence naming the path.
struct [[nodiscard]] FileStatus {
    int code = 0;
    std::string message;

    bool ok() const { return code == 0; }
    explicit operator bool() const { return ok(); }
    static FileStatus success() { return {}; }
};

struct [[nodiscard]] FileRead {
    std::optional<Data> data;  // set exactly when the read succeeded
    FileStatus status;
    /// Something is there that the program could not have written: not a regular file (a link, a pipe, a
    /// device, a folder) or larger than the bound of the read.
    bool refused = false;

    bool ok() const { return data.has_value(); }
    /// The file is not there (as opposed to being there and unreadable).
    bool missing() const { return status.code == ENOENT || status.code == ENOTDIR; }
};

/// The outcome of readFileInto(): how many bytes the file held, and the status and refusal as in FileRead.
struct [[nodiscard]] FileReadInto {
    std::size_t size = 0;
    FileStatus status;
    bool refused = false;

    bool ok() const { return status.ok(); }
    bool missing() const { return status.code == ENOENT || status.code == ENOTDIR; }
};

/// Writes `bytes` to `path` so that a reader sees the old contents or the new, never a part: a temporary
/// file in the same folder, flushed to disk, renamed over `path`, then the folder flushed. The file ends
/// up with mode 0600. The folder must exist. On failure the old file is untouched and no temporary file
/// is left behind.
FileStatus writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
FileStatus writeFileAtomically(const std::filesystem::path& path, std::string_view text);

/// Bounds of reads, by what a file holds. Every read has one, so that no file, however large it claims to
/// be (a sparse file takes no disk space), makes a read allocate more than its reader can use.
inline constexpr std::size_t maxRecordFileBytes = std::size_t{16} << 20;  // a JSON record or list the program writes
inline constexpr std::size_t maxTextFileBytes = std::size_t{1} << 20;     // a desktop entry, a system description
inline constexpr std::size_t maxMediaFileBytes = std::size_t{64} << 20;   // a photo, a clip, a body to upload

/// Reads a whole regular file, following links. Opening never waits (a pipe or a device is refused, not
/// read); a file larger than `maxBytes` is refused (EFBIG) before anything is allocated for it.
FileRead readFile(const std::filesystem::path& path, std::size_t maxBytes = maxMediaFileBytes);

/// Reads a whole regular file as readFile() does, bound and refusals alike, straight into `buffer` after its first
/// `offset` bytes (which stay; a shorter buffer is grown to them), so that the file ends the buffer and no second
/// copy of it is made. Room for `spare` more bytes is kept, so that as many can be appended without moving the
/// file's bytes. On failure the buffer is cut back to `offset` bytes.
FileReadInto readFileInto(const std::filesystem::path& path, Buffer& buffer, std::size_t offset, std::size_t maxBytes,
                          std::size_t spare = 0);

/// Reads one of the program's own files: a link in its place is not followed, opening never waits, only a
/// regular file is read, and one larger than `maxBytes` is refused (EFBIG) without being read.
FileRead readOwnFile(const std::filesystem::path& path, std::size_t maxBytes);

/// Makes `path` and any missing parents; folders made here get mode 0700. An existing folder is fine.
FileStatus makeFolder(const std::filesystem::path& path);

/// Makes one of the program's own folders inside its data folder (outbox, photos, crashes): parents as
/// makeFolder does, then `path` itself as a real folder of mode 0700. A link in its place is removed and the
/// folder made anew, so that nothing of ours is written, or narrowed, through a link planted there.
FileStatus makeOwnFolder(const std::filesystem::path& path);

/// Narrows a regular file to mode 0600 (a file kept aside holds what the original held); a link is not
/// followed, and anything but a regular file is left alone.
void narrowToOwner(const std::filesystem::path& path);

/// Renames a file (same file system); used to keep unreadable files aside.
FileStatus moveFile(const std::filesystem::path& from, const std::filesystem::path& to);

/// $XDG_DATA_HOME/Vestagon, default ~/.local/share/Vestagon. Not created here. A variable that does not
/// hold an absolute path, or names something other than a folder, is passed over (logged once); a HOME that
/// is not absolute gives way to the user's home folder in the password database.
std::filesystem::path applicationSupportFolder();
/// $XDG_CONFIG_HOME/Vestagon, default ~/.config/Vestagon. Not created here.
std::filesystem::path configFolder();
/// A folder for short-lived files that only this user can enter: $XDG_RUNTIME_DIR/Vestagon, or, without
/// a runtime folder, "tmp" in the Application Support folder; never the shared /tmp. Made (0700) when
/// missing; none when it cannot be made.
std::optional<std::filesystem::path> privateTemporaryFolder();

/// Removes what atomic writes left in `folder` when their process died mid-write: regular files named
/// ".<name>.tmp-XXXXXX" (links and anything else are left alone) last changed at least `minimumAge` seconds
/// ago. Answers how many went.
int removeWriteLeftovers(const std::filesystem::path& folder, double minimumAge = 0);

struct OwnFolderTidy {
    int narrowed = 0;   // folders whose mode became 0700
    int leftovers = 0;  // temporary files of unfinished writes removed
};
/// The start's tidy-up of one of the program's own folders (a "Vestagon" folder) and every folder below
/// it, links not followed: modes narrowed to 0700 and write leftovers removed. A missing root is fine.
OwnFolderTidy tidyOwnFolder(const std::filesystem::path& root, double minimumAge = 0);

/// A stamp for names of kept-aside files: the date in UTC as "yyyyMMdd-HHmmss" ("20260105-090000").
std::string fileStamp(Date date);

/// Faults that tests inject, since tests run as root and permissions cannot make a write fail.
/// A failed write fails after its temporary file was written, before the rename.
class FileFaults {
public:
    /// The next atomic write, to any path, fails with `error`.
    static void failNextWrite(int error = EIO);
    /// Every atomic write to `path` fails with `error` until reset().
    static void failWrites(const std::filesystem::path& path, int error = EIO);
    /// Every read of `path` fails with `error` until reset().
    static void failReads(const std::filesystem::path& path, int error = EIO);
    static void reset();
};

/// Resets the injected file faults when it goes.
class ScopedFileFaults {
public:
    ScopedFileFaults() = default;
    ~ScopedFileFaults() { FileFaults::reset(); }
    ScopedFileFaults(const ScopedFileFaults&) = delete;
    ScopedFileFaults& operator=(const ScopedFileFaults&) = delete;
};

}  // namespace platform
