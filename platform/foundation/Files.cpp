#include "platform/foundation/Files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/foundation/FileWrites.h"
#include "platform/foundation/ISO8601.h"
#include "platform/foundation/Logger.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

struct Faults {
    std::mutex mutex;
    int nextWrite = 0;
    std::map<fs::path, int> writes;
    std::map<fs::path, int> reads;
};

Faults& faults() {
    static Faults f;
    return f;
}

fs::path faultKey(const fs::path& path) { return path.lexically_normal(); }

int injectedWriteFault(const fs::path& path) {
    auto& f = faults();
    std::lock_guard lock(f.mutex);
    if (f.nextWrite) return std::exchange(f.nextWrite, 0);
    auto it = f.writes.find(faultKey(path));
    return it == f.writes.end() ? 0 : it->second;
}

int injectedReadFault(const fs::path& path) {
    auto& f = faults();
    std::lock_guard lock(f.mutex);
    auto it = f.reads.find(faultKey(path));
    return it == f.reads.end() ? 0 : it->second;
}

FileStatus failure(int code, std::string_view what, const fs::path& path) {
    return FileStatus{code, std::string(what) + " " + path.string() + ": " + std::strerror(code)};
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    /// Closes now, reporting the error a delayed write may only show here.
    int close() {
        int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

const Logger& log() {
    static const Logger logger("files");
    return logger;
}

// Says `what` once per process for each `key`.
void warnOnce(const std::string& key, const std::string& what) {
    static std::mutex mutex;
    static std::set<std::string> said;
    std::lock_guard lock(mutex);
    if (said.insert(key).second) log().error("{}", Public(what));
}

// $HOME when it is an absolute path; otherwise (unset, empty or relative) the password database's home, so
// that nothing of ours lands under whatever the current folder happens to be.
fs::path homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir == '/') {
        if (home && *home) warnOnce("HOME", "files: HOME is not an absolute path; the home folder of the user is used");
        return pw->pw_dir;
    }
    return "/";
}

// An XDG base folder: the variable when it holds an absolute path to a folder (or to nothing yet), else the
// default under the home folder.
fs::path xdgFolder(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && *value == '/') {
        struct stat st {};
        if (::stat(value, &st) != 0 || S_ISDIR(st.st_mode)) return value;
        warnOnce(variable, std::string("files: ") + variable + " is not a folder; the default is used");
    }
    return homeFolder() / fallback;
}

// ".<name>.tmp-XXXXXX", as writeFileAtomically names its temporary files (mkostemp's six characters).
bool isWriteLeftoverName(const std::string& name) {
    auto mark = name.rfind(".tmp-");
    if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 2) return false;
    if (name.size() - mark - 5 != 6) return false;
    return std::all_of(name.begin() + static_cast<long>(mark) + 5, name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

namespace {

/// A temporary file beside `path` holding `bytes`, not yet flushed: its descriptor and name.
struct Temporary {
    Descriptor fd{-1};
    std::string name;
};

FileStatus writeTemporary(const fs::path& path, std::span<const std::uint8_t> bytes, Temporary& temporary) {
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    temporary.name = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
    int raw = ::mkostemp(temporary.name.data(), O_CLOEXEC);
    if (raw < 0) return failure(errno, "could not write", path);
    temporary.fd = Descriptor(raw);
    int code = 0;
    if (::fchmod(raw, 0600) != 0 || !writeAll(raw, bytes.data(), bytes.size())) code = errno;
    if (code == 0) return FileStatus::success();
    temporary.fd = Descriptor(-1);
    ::unlink(temporary.name.c_str());
    return failure(code, "could not write", path);
}

/// Closes the flushed temporary and renames it over `path`; the folder is not flushed here.
FileStatus placeTemporary(const fs::path& path, Temporary& temporary) {
    int code = temporary.fd.close() != 0 ? errno : injectedWriteFault(path);
    if (code == 0 && ::rename(temporary.name.c_str(), path.c_str()) != 0) code = errno;
    if (code == 0) return FileStatus::success();
    ::unlink(temporary.name.c_str());
    return failure(code, "could not write", path);
}

void flushFolder(const fs::path& folder) {
    // A rename is durable only once the folder's entry is on disk.
    Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

FileStatus writeFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
    Temporary temporary;
    if (auto written = writeTemporary(path, bytes, temporary); !written) return written;
    if (::fsync(temporary.fd.get()) != 0) {
        const int code = errno;
        ::unlink(temporary.name.c_str());
        return failure(code, "could not write", path);
    }
    if (auto placed = placeTemporary(path, temporary); !placed) return placed;
    flushFolder(path.parent_path());
    return FileStatus::success();
}

FileStatus replaceFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
    Temporary temporary;
    if (auto written = writeTemporary(path, bytes, temporary); !written) return written;
    return placeTemporary(path, temporary);
}

std::vector<FileStatus> writeFilesAtomically(const fs::path& folder, std::span<const FileInFolder> files) {
    std::vector<FileStatus> statuses(files.size());
    std::vector<Temporary> temporaries(files.size());
    int anyOpen = -1;
    for (std::size_t i = 0; i < files.size(); ++i) {
        statuses[i] = writeTemporary(folder / files[i].name, files[i].bytes, temporaries[i]);
        if (statuses[i]) anyOpen = temporaries[i].fd.get();
    }
    // One flush of the file system takes every temporary to disk; where it can't, each is flushed alone.
    const bool flushedAll = anyOpen >= 0 && ::syncfs(anyOpen) == 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!statuses[i]) continue;
        const fs::path path = folder / files[i].name;
        if (!flushedAll && ::fsync(temporaries[i].fd.get()) != 0) {
            statuses[i] = failure(errno, "could not write", path);
            ::unlink(temporaries[i].name.c_str());
            continue;
        }
        statuses[i] = placeTemporary(path, temporaries[i]);
    }
    if (anyOpen >= 0) flushFolder(folder);
    return statuses;
}

FileStatus writeFileAtomically(const fs::path& path, std::string_view text) {
    return writeFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

namespace {

// Reads the regular file at `path` into `out` after its first `offset` bytes: straight into place up to the size the
// file had when opened, and what it grew by since through a small buffer, `maxBytes` in all at most.
template <class Bytes>
FileReadInto readRegularFile(const fs::path& path, int extraFlags, std::size_t maxBytes, Bytes& out, std::size_t offset,
                             std::size_t spare) {
    auto failed = [&](int code, bool refused = false) {
        out.resize(offset);
        return FileReadInto{0, failure(code, "could not read", path), refused};
    };
    if (int injected = injectedReadFault(path)) return failed(injected);
    // Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | extraFlags));
    if (fd.get() < 0) {
        const int code = errno;
        return failed(code, code == ELOOP && (extraFlags & O_NOFOLLOW));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return failed(errno);
    if (S_ISDIR(st.st_mode)) return failed(EISDIR, true);
    if (!S_ISREG(st.st_mode)) return failed(EINVAL, true);
    // Checked before anything is allocated: the size a sparse file claims costs it no disk space.
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes) return failed(EFBIG, true);
    const auto size = static_cast<std::size_t>(st.st_size);
    out.reserve(offset + size + spare);
    out.resize(offset + size);
    auto readSome = [&](std::uint8_t* into, std::size_t room) {
        for (;;) {
            ssize_t n = ::read(fd.get(), into, room);
            if (n >= 0 || errno != EINTR) return n;
        }
    };
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = readSome(out.data() + offset + got, size - got);
        if (n < 0) return failed(errno);
        if (n == 0) break;  // it shrank
        got += static_cast<std::size_t>(n);
    }
    out.resize(offset + got);
    std::uint8_t more[65536];
    for (;;) {
        ssize_t n = readSome(more, sizeof more);
        if (n < 0) return failed(errno);
        if (n == 0) break;
        // A file that grows while it is read stops at the bound too.
        if (static_cast<std::size_t>(n) > maxBytes - got) return failed(EFBIG, true);
        out.insert(out.end(), more, more + n);
        got += static_cast<std::size_t>(n);
    }
    return {got, FileStatus::success()};
}

FileRead wholeRegularFile(const fs::path& path, int extraFlags, std::size_t maxBytes) {
    Data data;
    FileReadInto read = readRegularFile(path, extraFlags, maxBytes, data, 0, 0);
    if (!read.ok()) return {std::nullopt, std::move(read.status), read.refused};
    return {std::move(data), FileStatus::success()};
}

}  // namespace

FileRead readFile(const fs::path& path, std::size_t maxBytes) { return wholeRegularFile(path, 0, maxBytes); }

FileReadInto readFileInto(const fs::path& path, Buffer& buffer, std::size_t offset, std::size_t maxBytes,
                          std::size_t spare) {
    return readRegularFile(path, 0, maxBytes, buffer, offset, spare);
}

FileRead readOwnFile(const fs::path& path, std::size_t maxBytes) {
    return wholeRegularFile(path, O_NOFOLLOW, maxBytes);
}

FileStatus makeFolder(const fs::path& path) {
    fs::path current;
    for (const auto& part : path) {
        current /= part;
        if (::mkdir(current.c_str(), 0700) == 0) {
            ::chmod(current.c_str(), 0700);  // the umask may have taken bits away; never added
            continue;
        }
        if (errno != EEXIST) return failure(errno, "could not make the folder", current);
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return failure(errno, "could not make the folder", path);
    if (!S_ISDIR(st.st_mode)) return failure(ENOTDIR, "could not make the folder", path);
    return FileStatus::success();
}

FileStatus makeOwnFolder(const fs::path& path) {
    if (auto parent = makeFolder(path.parent_path()); !parent) return parent;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        if (!S_ISLNK(st.st_mode)) return failure(ENOTDIR, "could not make the folder", path);
        log().error("files: a link stood in place of one of the program's folders; removed, the folder made anew");
        if (::unlink(path.c_str()) != 0) return failure(errno, "could not make the folder", path);
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return failure(errno, "could not make the folder", path);
    // Opened without following a link, so that only the folder itself is narrowed.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) return failure(errno, "could not make the folder", path);
    if (::fstat(fd.get(), &st) == 0 && (st.st_mode & 07777) != 0700 && st.st_uid == ::getuid())
        ::fchmod(fd.get(), 0700);
    return FileStatus::success();
}

void narrowToOwner(const fs::path& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd.get(), 0600);
}

FileStatus moveFile(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return failure(errno, "could not move", from);
    return FileStatus::success();
}

fs::path applicationSupportFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share") / "Vestagon"; }

fs::path configFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config") / "Vestagon"; }

std::optional<fs::path> privateTemporaryFolder() {
    fs::path folder;
    struct stat st {};
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (runtimeDir && *runtimeDir == '/' && ::stat(runtimeDir, &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::getuid())
        folder = fs::path(runtimeDir) / "Vestagon";
    else
        folder = applicationSupportFolder() / "tmp";
    if (!makeFolder(folder)) return std::nullopt;
    return folder;
}

int removeWriteLeftovers(const fs::path& folder, double minimumAge) {
    int removed = 0;
    std::error_code ec;
    const double now = static_cast<double>(std::time(nullptr));
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (!isWriteLeftoverName(path.filename().string())) continue;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - static_cast<double>(st.st_mtim.tv_sec) < minimumAge) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

OwnFolderTidy tidyOwnFolder(const fs::path& root, double minimumAge) {
    OwnFolderTidy done;
    struct stat st {};
    if (::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return done;
    std::vector<fs::path> folders{root};
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec)) folders.push_back(it->path());
    }
    for (const auto& folder : folders) {
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if ((st.st_mode & 07777) != 0700 && st.st_uid == ::getuid() && ::chmod(folder.c_str(), 0700) == 0)
            ++done.narrowed;
        done.leftovers += removeWriteLeftovers(folder, minimumAge);
    }
    return done;
}

std::string fileStamp(Date date) {
    std::string iso = iso8601(date);  // "2026-01-05T09:00:00Z"
    std::string stamp;
    for (char ch : iso.substr(0, 19)) {
        if (ch == 'T')
            stamp += '-';
        else if (ch != '-' && ch != ':')
            stamp += ch;
    }
    return stamp;
}

void FileFaults::failNextWrite(int error) {
    std::lock_guard lock(faults().mutex);
    faults().nextWrite = error;
}

void FileFaults::failWrites(const fs::path& path, int error) {
    std::lock_guard lock(faults().mutex);
    faults().writes[faultKey(path)] = error;
}

void FileFaults::failReads(const fs::path& path, int error) {
    std::lock_guard lock(faults().mutex);
    faults().reads[faultKey(path)] = error;
}

void FileFaults::reset() {
    std::lock_guard lock(faults().mutex);
    faults().nextWrite = 0;
    faults().writes.clear();
    faults().reads.clear();
}

}  // namespace platform
