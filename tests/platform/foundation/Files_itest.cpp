#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"
#include "tests/support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

unsigned modeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Files : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    ScopedFileFaults faults;
};

TEST_F(Files, AtomicWriteReplacesWithAPrivateFile) {
    auto path = dir / "state.json";
    { std::ofstream(path) << "old"; }
    fs::permissions(path, fs::perms(0644));
    ASSERT_TRUE(writeFileAtomically(path, std::string_view("new")));
    EXPECT_EQ(stringFrom(*readFile(path).data), "new");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"state.json"});
}

TEST_F(Files, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    auto path = dir / "state.json";
    ASSERT_TRUE(writeFileAtomically(path, std::string_view("old")));

    FileFaults::failNextWrite(ENOSPC);
    auto status = writeFileAtomically(path, std::string_view("new"));
    EXPECT_EQ(status.code, ENOSPC);
    EXPECT_NE(status.message.find("state.json"), std::string::npos);
    EXPECT_EQ(stringFrom(*readFile(path).data), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"state.json"});
    EXPECT_TRUE(writeFileAtomically(path, std::string_view("newer")));  // only the next write failed

    FileFaults::failWrites(path);
    EXPECT_FALSE(writeFileAtomically(path, std::string_view("a")));
    EXPECT_FALSE(writeFileAtomically(path, std::string_view("b")));
    EXPECT_TRUE(writeFileAtomically(dir / "other.json", std::string_view("c")));
    FileFaults::reset();
    EXPECT_TRUE(writeFileAtomically(path, std::string_view("d")));
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"other.json", "state.json"}));

    EXPECT_EQ(writeFileAtomically(dir / "no-folder" / "x", std::string_view("x")).code, ENOENT);
}

TEST_F(Files, ReadsTellMissingFromUnreadable) {
    auto path = dir / "log.json";
    auto missing = readFile(path);
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.missing());

    ASSERT_TRUE(writeFileAtomically(path, std::string_view("[]")));
    FileFaults::failReads(path);
    auto failed = readFile(path);
    EXPECT_FALSE(failed.ok());
    EXPECT_FALSE(failed.missing());
    EXPECT_EQ(failed.status.code, EIO);
    EXPECT_TRUE(readFile(dir / "other").missing());

    FileFaults::reset();
    EXPECT_EQ(stringFrom(*readFile(path).data), "[]");
    EXPECT_EQ(readFile(dir.path()).status.code, EISDIR);
}

// A pipe would stop the read until a writer came, a link to /dev/zero would fill memory: neither is read.
TEST_F(Files, OwnFilesAreReadOnlyAsRegularFilesWithinTheirBound) {
    ASSERT_TRUE(writeFileAtomically(dir / "plain.json", std::string_view("12345")));
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.json");
    std::filesystem::create_symlink(dir / "plain.json", dir / "link.json");
    struct Case {
        const char* name;
        const char* file;
        std::size_t bound;
        int code;       // 0: read
        bool followed;  // readFile, which follows links, reads it
    };
    const Case cases[] = {
        {"a regular file within its bound", "plain.json", 5, 0, true},
        {"a regular file past its bound", "plain.json", 4, EFBIG, true},
        {"a pipe", "pipe.json", 1024, EINVAL, false},
        {"a link to an endless device", "zero.json", 1024, ELOOP, false},
        {"a link to a regular file", "link.json", 1024, ELOOP, true},
        {"a folder", ".", 1024, EISDIR, false},
    };
    for (const auto& c : cases) {
        auto own = readOwnFile(dir / c.file, c.bound);
        EXPECT_EQ(own.status.code, c.code) << c.name;
        EXPECT_EQ(own.ok(), c.code == 0) << c.name;
        EXPECT_EQ(own.refused, c.code != 0) << c.name;
        EXPECT_FALSE(own.missing()) << c.name;
        EXPECT_EQ(readFile(dir / c.file).ok(), c.followed) << c.name;
    }
}

TEST_F(Files, ASparseFileClaimingGibibytesIsRefusedBeforeAnythingIsAllocated) {
    // 64 GiB that take no disk space: reading it whole would ask for 64 GiB of memory.
    auto path = dir / "unlock-log.json";
    ASSERT_TRUE(writeFileAtomically(path, std::string_view("[]")));
    std::filesystem::resize_file(path, std::uintmax_t{64} << 30);
    for (auto read : {readFile(path), readFile(path, maxRecordFileBytes), readOwnFile(path, maxRecordFileBytes)}) {
        EXPECT_FALSE(read.ok());
        EXPECT_TRUE(read.refused);
        EXPECT_EQ(read.status.code, EFBIG);
        EXPECT_FALSE(read.missing());
    }
    // A file exactly at the bound is read.
    std::filesystem::resize_file(path, maxTextFileBytes);
    EXPECT_EQ(readFile(path, maxTextFileBytes).data->size(), maxTextFileBytes);
}

TEST_F(Files, AReadIntoABufferPlacesTheFileAfterItsOffsetWithRoomLeftOrCutsItBack) {
    const Data file{1, 2, 3, 4, 5};
    ASSERT_TRUE(writeFileAtomically(dir / "clip.mp4", file));
    Buffer buffer{9, 9, 9, 9};
    auto read = readFileInto(dir / "clip.mp4", buffer, 3, 5, 16);
    ASSERT_TRUE(read.ok()) << read.status.message;
    EXPECT_EQ(read.size, 5u);
    EXPECT_EQ(buffer, (Data{9, 9, 9, 1, 2, 3, 4, 5}));  // the first three bytes stay
    const auto* placed = buffer.data();
    buffer.resize(buffer.size() + 16);
    EXPECT_EQ(buffer.data(), placed) << "the spare room was not kept";

    ASSERT_EQ(::mkfifo((dir / "pipe.mp4").c_str(), 0600), 0);
    FileFaults::failReads(dir / "failing.mp4");
    struct Case {
        const char* name;
        const char* file;
        int code;
        bool refused;
    };
    const Case cases[] = {
        {"past the bound", "clip.mp4", EFBIG, true},
        {"missing", "gone.mp4", ENOENT, false},
        {"failing", "failing.mp4", EIO, false},
        {"a pipe", "pipe.mp4", EINVAL, true},
    };
    for (const Case& c : cases) {
        Buffer into{9, 9, 9, 9};
        auto failed = readFileInto(dir / c.file, into, 3, 4, 16);
        EXPECT_FALSE(failed.ok()) << c.name;
        EXPECT_EQ(failed.status.code, c.code) << c.name;
        EXPECT_EQ(failed.refused, c.refused) << c.name;
        EXPECT_NE(failed.status.message.find(c.file), std::string::npos) << c.name;
        EXPECT_EQ(into, (Data{9, 9, 9})) << c.name;
        EXPECT_LE(into.capacity(), 4u) << c.name << ": allocated for a file it did not read";
    }
}

TEST_F(Files, AnOwnFolderIsMadeAnewInPlaceOfALinkAndItsTargetLeftAlone) {
    auto target = dir / "elsewhere";
    std::filesystem::create_directories(target);
    ::chmod(target.c_str(), 0755);
    std::filesystem::create_symlink(target, dir / "outbox");
    std::filesystem::create_directories(dir / "photos");
    ::chmod((dir / "photos").c_str(), 0755);
    for (const char* name : {"outbox", "photos", "crashes"}) {
        ASSERT_TRUE(makeOwnFolder(dir / name)) << name;
        struct stat st {};
        ASSERT_EQ(::lstat((dir / name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << name;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << name;
    }
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << "the link's target was narrowed";
    ASSERT_TRUE(writeFileAtomically(dir / "plain", std::string_view("x")));
    EXPECT_EQ(makeOwnFolder(dir / "plain").code, ENOTDIR) << "a file in the way is not removed";
}

TEST_F(Files, FoldersAreMadePrivate) {
    mode_t old = ::umask(0);
    auto deep = dir / "a" / "b" / "c";
    auto status = makeFolder(deep);
    ::umask(old);
    ASSERT_TRUE(status) << status.message;
    EXPECT_EQ(modeOf(dir / "a"), 0700u);
    EXPECT_EQ(modeOf(deep), 0700u);
    EXPECT_TRUE(makeFolder(deep));  // already there
    ASSERT_TRUE(writeFileAtomically(dir / "file", std::string_view("")));
    EXPECT_EQ(makeFolder(dir / "file").code, ENOTDIR);
}

TEST_F(Files, FoldersFollowTheXDGVariables) {
    testsupport::ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    EXPECT_EQ(applicationSupportFolder(), dir / "data" / "Vestagon");
    EXPECT_EQ(configFolder(), dir / "config" / "Vestagon");
    {
        testsupport::ScopedEnv home("HOME", (dir / "home").string());
        testsupport::ScopedEnv relative("XDG_DATA_HOME", "relative/path");  // not absolute: ignored
        testsupport::ScopedEnv empty("XDG_CONFIG_HOME", "");
        EXPECT_EQ(applicationSupportFolder(), dir / "home" / ".local/share/Vestagon");
        EXPECT_EQ(configFolder(), dir / "home" / ".config/Vestagon");
    }
    {
        testsupport::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", dir.path().string());
        EXPECT_EQ(privateTemporaryFolder(), dir / "Vestagon");
        EXPECT_EQ(modeOf(dir / "Vestagon"), 0700u);
    }
    {
        testsupport::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", (dir / "gone").string());
        EXPECT_EQ(privateTemporaryFolder(), dir / "data" / "Vestagon" / "tmp");
    }
}

TEST_F(Files, AHomeOrXDGVariableThatCannotBeTheFolderGivesWayToTheDefault) {
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_TRUE(pw && pw->pw_dir);
    ScopedLogCapture logs;
    {
        // A relative HOME would put the data under the current folder: the user's home is used.
        testsupport::ScopedEnv home("HOME", "relative-home");
        testsupport::ScopedEnv data("XDG_DATA_HOME", "");
        EXPECT_EQ(applicationSupportFolder(), fs::path(pw->pw_dir) / ".local/share/Vestagon");
    }
    {
        // An XDG_DATA_HOME that names a file: said once, and the default used.
        ASSERT_TRUE(writeFileAtomically(dir / "a-file", std::string_view("x")));
        testsupport::ScopedEnv home("HOME", (dir / "home").string());
        testsupport::ScopedEnv data("XDG_DATA_HOME", (dir / "a-file").string());
        testsupport::ScopedEnv config("XDG_CONFIG_HOME", (dir / "a-file").string());
        EXPECT_EQ(applicationSupportFolder(), dir / "home" / ".local/share/Vestagon");
        EXPECT_EQ(applicationSupportFolder(), dir / "home" / ".local/share/Vestagon");
        EXPECT_EQ(configFolder(), dir / "home" / ".config/Vestagon");
    }
    EXPECT_EQ(logs.messages("files"), (std::vector<std::string>{
                                          "files: HOME is not an absolute path; the home folder of the user is used",
                                          "files: XDG_DATA_HOME is not a folder; the default is used",
                                          "files: XDG_CONFIG_HOME is not a folder; the default is used",
                                      }));
}

TEST_F(Files, AStartNarrowsItsFoldersAndRemovesWhatUnfinishedWritesLeft) {
    auto root = dir / "Vestagon";
    fs::create_directories(root / "photos");
    fs::create_directories(dir / "outside");
    ::chmod(root.c_str(), 0755);
    ::chmod((root / "photos").c_str(), 0755);
    ::chmod((dir / "outside").c_str(), 0755);
    struct Entry {
        fs::path path;
        bool removed;
    };
    const Entry entries[] = {
        {root / ".state.json.tmp-a1B2c3", true},
        {root / "photos" / ".E621E1F8-C36C-495A-93FC-0C247A3E6E5F-0.jpg.tmp-ZZ9zz9", true},
        {root / "state.json", false},
        {root / ".state.json.tmp-a1B2c", false},    // five characters: not ours
        {root / ".state.json.tmp-a1B2c3d", false},  // seven
        {root / "state.json.tmp-a1B2c3", false},    // no leading dot
        {root / ".state.json.tmp-a1B2-3", false},   // not mkstemp's alphabet
        {dir / "outside" / ".state.json.tmp-a1B2c3", false},
    };
    for (const auto& e : entries) ASSERT_TRUE(writeFileAtomically(e.path, std::string_view("part")));
    // A link and a folder of the same form are left alone.
    fs::create_symlink(root / "state.json", root / ".link.json.tmp-abcdef");
    fs::create_directory(root / ".folder.tmp-abcdef");

    auto tidied = tidyOwnFolder(root);
    EXPECT_EQ(tidied.narrowed, 3);  // the root, photos and the folder of the leftover form
    EXPECT_EQ(tidied.leftovers, 2);
    for (const auto& e : entries) EXPECT_EQ(fs::exists(e.path), !e.removed) << e.path;
    EXPECT_TRUE(fs::is_symlink(root / ".link.json.tmp-abcdef"));
    EXPECT_TRUE(fs::is_directory(root / ".folder.tmp-abcdef"));
    EXPECT_EQ(modeOf(root), 0700u);
    EXPECT_EQ(modeOf(root / "photos"), 0700u);
    EXPECT_EQ(modeOf(dir / "outside"), 0755u) << "only our own folders";

    // A leftover younger than the given age may belong to a write under way: it stays.
    ASSERT_TRUE(writeFileAtomically(root / ".suite.json.tmp-QQQQQQ", std::string_view("part")));
    EXPECT_EQ(removeWriteLeftovers(root, 60), 0);
    EXPECT_EQ(removeWriteLeftovers(root, 0), 1);
}

TEST(FileStamp, IsUTCDateAndTime) {
    EXPECT_EQ(fileStamp(Date{789296400}), "20260105-090000");
    EXPECT_EQ(fileStamp(Date{-0.5}), "20001231-235959");
}

}  // namespace
