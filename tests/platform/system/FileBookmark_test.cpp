// File bookmarks: found where they were made, stale when another item took the place, lost when nothing is
// there, and never made from bytes that are no bookmark.
#include "platform/system/FileBookmark.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

TEST(FileBookmarkTest, ResolvingLooksAtThePathAgain) {
    testsupport::TempDir dir;
    std::ofstream(dir / "a.txt") << "a";
    fs::create_directory(dir / "folder");
    fs::create_directory_symlink(dir / "folder", dir / "link");
    auto file = platform::makeFileBookmark((dir / "a.txt").string(), true);
    auto viaLink = platform::makeFileBookmark((dir / "link").string(), false);
    ASSERT_TRUE(file && viaLink);
    EXPECT_EQ(platform::decodeFileBookmark(*viaLink)->path, fs::canonical(dir / "folder").string());
    EXPECT_FALSE(platform::decodeFileBookmark(*viaLink)->readOnly);

    auto found = platform::resolveFileBookmark(*file);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, fs::canonical(dir / "a.txt").string());
    EXPECT_FALSE(found->stale);

    std::ofstream(dir / "b.txt") << "another file";
    fs::rename(dir / "b.txt", dir / "a.txt");
    ASSERT_TRUE(platform::resolveFileBookmark(*file));
    EXPECT_TRUE(platform::resolveFileBookmark(*file)->stale);

    fs::remove(dir / "a.txt");
    EXPECT_FALSE(platform::resolveFileBookmark(*file));
    EXPECT_FALSE(platform::makeFileBookmark((dir / "a.txt").string(), true));
    for (std::string junk :
         {"", "vbm1", "vbm1{}", "vbm1{\"path\":\"rel\",\"device\":1,\"inode\":2,\"readOnly\":true}", "abc"})
        EXPECT_FALSE(platform::resolveFileBookmark(platform::dataFrom(junk))) << junk;
}

}  // namespace
