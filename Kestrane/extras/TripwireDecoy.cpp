#include "Kestrane/extras/TripwireDecoy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "Kestrane/extras/WatchPaths.h"
#include "platform/system/FileOpenRecord.h"

namespace vestagon {

namespace {

constexpr std::size_t kLongestName = 60;
constexpr off_t kLargestDecoy = 65535;

constexpr std::array<std::string_view, 3> kDecoyLines = {
    "This file is a decoy created by Vestagon on this computer. It holds nothing.",
    "Opening it tells the owner of this computer that someone looked.",
    "If Vestagon is on and watching this file, it has just taken a photo with this computer's camera, if the "
    "computer has one.",
};

std::string rtfEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '{' || c == '}') out += '\\';
        out += c;
    }
    return out;
}

/// Closes a descriptor on every path out.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

int openFolder(const std::string& folder) { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

}  // namespace

std::string_view message(TripwireNameProblem problem) {
    switch (problem) {
        case TripwireNameProblem::empty: return "Give your decoy a name.";
        case TripwireNameProblem::slashOrColon: return "A name can't include a slash or a colon.";
        case TripwireNameProblem::leadingFullStop: return "A name can't start with a full stop.";
        case TripwireNameProblem::tooLong: return "Keep the name under 60 characters.";
    }
    return "";
}

std::variant<std::string, TripwireNameProblem> tripwireFileName(std::string_view name) {
    std::string t = trimmedName(name);
    if (t.empty()) return TripwireNameProblem::empty;
    if (t.find_first_of("/:") != std::string::npos) return TripwireNameProblem::slashOrColon;
    if (t.front() == '.') return TripwireNameProblem::leadingFullStop;
    if (characterCount(t) > kLongestName) return TripwireNameProblem::tooLong;
    return t + ".rtf";
}

bool isDecoyFileName(std::string_view fileName) {
    constexpr std::string_view extension = ".rtf";
    if (fileName.size() <= extension.size() || !fileName.ends_with(extension)) return false;
    if (fileName.find('\0') != std::string_view::npos) return false;
    auto made = tripwireFileName(fileName.substr(0, fileName.size() - extension.size()));
    const auto* text = std::get_if<std::string>(&made);
    return text && *text == fileName;
}

const platform::Data& decoyRTF() {
    static const platform::Data bytes = [] {
        std::string text = "{\\rtf1\\ansi\\ansicpg1252\\deff0\n";
        text += "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica-Bold;\\f1\\fswiss\\fcharset0 Helvetica;}\n";
        text += "\\paperw11900\\paperh16840\\margl1440\\margr1440\n";
        text += "\\pard\\sa280\\f0\\b\\fs40 " + rtfEscaped(decoyTitle) + "\\par\n";
        for (auto line : kDecoyLines) text += "\\pard\\sa160\\f1\\b0\\fs28 " + rtfEscaped(line) + "\\par\n";
        text += "}\n";
        return platform::dataFrom(text);
    }();
    return bytes;
}

bool writeDecoy(const std::string& folder, const std::string& fileName) {
    if (!isDecoyFileName(fileName)) return false;
    Fd dir(openFolder(folder));
    if (!dir) return false;
    platform::noteOwnFileOpen(folder + "/" + fileName);
    Fd file(::openat(dir.get(), fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) {
        platform::takeOwnFileOpen(folder + "/" + fileName);
        return false;
    }
    const auto& bytes = decoyRTF();
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    if (written == bytes.size() && ::fsync(file.get()) == 0) return true;
    ::unlinkat(dir.get(), fileName.c_str(), 0);
    return false;
}

DecoyCleanUp cleanUpDecoy(const std::string& folder, const std::string& fileName) {
    if (!isDecoyFileName(fileName)) return DecoyCleanUp::notADecoy;
    Fd dir(openFolder(folder));
    if (!dir) return DecoyCleanUp::missing;
    struct stat before {};
    if (::fstatat(dir.get(), fileName.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) return DecoyCleanUp::missing;
    if (!S_ISREG(before.st_mode)) return DecoyCleanUp::notAFile;
    if (before.st_size > kLargestDecoy) return DecoyCleanUp::tooLarge;

    platform::noteOwnFileOpen(folder + "/" + fileName);
    // No blocking on a pipe put in its place, no following a link put in its place.
    Fd file(::openat(dir.get(), fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file) return DecoyCleanUp::unreadable;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return DecoyCleanUp::unreadable;
    if (!S_ISREG(info.st_mode)) return DecoyCleanUp::notAFile;
    if (info.st_size > kLargestDecoy) return DecoyCleanUp::tooLarge;

    std::string text;
    std::array<char, 8192> buffer{};
    for (;;) {
        ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return DecoyCleanUp::unreadable;
        if (n == 0) break;
        text.append(buffer.data(), static_cast<std::size_t>(n));
        if (text.size() > static_cast<std::size_t>(kLargestDecoy)) return DecoyCleanUp::tooLarge;
    }
    // The heading is ASCII: it reads the same whether the rest is taken as UTF-8 or as Latin-1.
    if (text.find(decoyTitle) == std::string::npos) return DecoyCleanUp::notADecoy;

    // Only the file that was read: not one put in its place since.
    struct stat now {};
    if (::fstatat(dir.get(), fileName.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != info.st_ino ||
        now.st_dev != info.st_dev)
        return DecoyCleanUp::notDeleted;
    return ::unlinkat(dir.get(), fileName.c_str(), 0) == 0 ? DecoyCleanUp::deleted : DecoyCleanUp::notDeleted;
}

}  // namespace vestagon
