// Tripwire decoys: the document, the name rules, creating one without ever writing over anything, and the
// clean-up that deletes only what still looks like a decoy.
#include "Kestrane/extras/TripwireDecoy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "Kestrane/extras/WatchList.h"
#include "platform/foundation/Files.h"
#include "tests/Kestrane/extras/ExtrasFixtures.h"
#include "tests/support/FakeBookmarks.h"
#include "tests/support/TempDir.h"

using namespace vestagon;
using extrastest::contents;
using extrastest::fixture;
using extrastest::put;
namespace fs = std::filesystem;

namespace {

class TripwireTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<testsupport::FakeBookmarks> bookmarks = std::make_shared<testsupport::FakeBookmarks>();
    WatchList list{dir / "watch-list.json", std::nullopt, bookmarks};
    fs::path shared = [this] {
        fs::create_directories(dir / "Shared");
        return dir / "Shared";
    }();
};

TEST(TripwireDecoyTest, TheDocumentIsTheFixedRtf) {
    const auto& bytes = decoyRTF();
    EXPECT_EQ(bytes.size(), 544u);
    EXPECT_EQ(platform::stringFrom(bytes), fixture("decoy.rtf"));
}

TEST(TripwireDecoyTest, NamesAreCheckedInOrder) {
    std::string sixty;
    for (int i = 0; i < 60; ++i) sixty += "e\u0301";  // 60 clusters of two scalars each
    struct Case {
        const char* name;
        std::string typed;
        std::variant<std::string, TripwireNameProblem> result;
    } cases[] = {
        {"spaces around", "  Salaries 2024 \n", std::string("Salaries 2024.rtf")},
        {"only spaces", "   ", TripwireNameProblem::empty},
        {"a slash", "a/b", TripwireNameProblem::slashOrColon},
        {"a colon", "a:b", TripwireNameProblem::slashOrColon},
        {"a leading full stop after trimming", "  .hidden", TripwireNameProblem::leadingFullStop},
        {"a slash before a leading full stop", ".a/b", TripwireNameProblem::slashOrColon},
        {"60 clusters", sixty, sixty + ".rtf"},
        {"61 clusters", sixty + "x", TripwireNameProblem::tooLong},
        {"a right-to-left override kept", "pay\u202Efdp", std::string("pay\u202Efdp.rtf")},
    };
    for (const auto& c : cases) EXPECT_EQ(tripwireFileName(c.typed), c.result) << c.name;
    EXPECT_EQ(message(TripwireNameProblem::tooLong), "Keep the name under 60 characters.");
}

TEST(TripwireDecoyTest, OnlyNamesThisProgramWritesAreTakenFromTheFile) {
    struct Case {
        const char* name;
        std::string stored;
        bool used;
    } cases[] = {
        {"a plain name", "Salaries.rtf", true},
        {"a parent step", "../x.rtf", false},
        {"two components", "a/b.rtf", false},
        {"a leading full stop", ".x.rtf", false},
        {"another extension", "x.txt", false},
        {"the extension alone", ".rtf", false},
        {"spaces a trim would remove", " x.rtf", false},
        {"a colon", "a:b.rtf", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isDecoyFileName(c.stored), c.used) << c.name;
}

TEST_F(TripwireTest, ADecoyIsWrittenAsANewPrivateFile) {
    ASSERT_EQ(list.createTripwire("  Salaries ", shared.string()), std::nullopt);
    auto decoy = shared / "Salaries.rtf";
    EXPECT_EQ(contents(decoy), fixture("decoy.rtf"));
    struct stat info {};
    ASSERT_EQ(::stat(decoy.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const auto& t = list.targets.get().at(0);
    EXPECT_EQ(t.kind, WatchTarget::Kind::tripwire);
    EXPECT_EQ(t.displayName, "Salaries");
    EXPECT_EQ(t.decoyFileName, "Salaries.rtf");
    EXPECT_EQ(t.placeName, "Shared");
    EXPECT_EQ(bookmarks->made.back(), std::make_pair(shared.string(), false));
    EXPECT_EQ(bookmarks->started, bookmarks->stopped);
}

TEST_F(TripwireTest, NothingIsEverWrittenOverAndRefusalsLeaveNothing) {
    put(shared / "Taken.rtf", "mine");
    fs::create_symlink(dir / "nowhere", shared / "Dangling.rtf");
    fs::create_symlink(dir / "target.rtf", shared / "Link.rtf");
    put(dir / "target.rtf", "theirs");
    fs::create_directories(dir / "Library/CloudStorage/Drive");
    const std::string already = " there. Choose another name or another place.";
    EXPECT_EQ(list.createTripwire("Taken", shared.string()), "There's already a file called 'Taken'" + already);
    EXPECT_EQ(list.createTripwire("Dangling", shared.string()), "There's already a file called 'Dangling'" + already);
    EXPECT_EQ(list.createTripwire("Link", shared.string()), "There's already a file called 'Link'" + already);
    EXPECT_EQ(contents(shared / "Taken.rtf"), "mine");
    EXPECT_EQ(contents(dir / "target.rtf"), "theirs");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    auto made = bookmarks->made.size();
    EXPECT_EQ(list.createTripwire("x", (dir / "Library/CloudStorage/Drive").string()),
              "'Drive' is in a cloud storage folder. Vestagon can't watch those yet, so choose something kept on "
              "this computer.");
    EXPECT_EQ(bookmarks->made.size(), made) << "refused before any bookmark";
    EXPECT_EQ(list.createTripwire("x", (dir / "missing").string()),
              "The tripwire couldn't be put there. Choose another place.");
    bookmarks->failBookmark = true;
    EXPECT_EQ(list.createTripwire("x", shared.string()), "The tripwire couldn't be put there. Choose another place.");
    EXPECT_TRUE(list.targets.get().empty());
    EXPECT_EQ(bookmarks->started, bookmarks->stopped);
}

TEST_F(TripwireTest, ATripwireWhoseSaveFailsTakesItsDecoyAway) {
    platform::ScopedFileFaults faults;
    platform::FileFaults::failWrites(dir / "watch-list.json");
    EXPECT_EQ(list.createTripwire("Salaries", shared.string()),
              "The tripwire couldn't be put there. Choose another place.");
    EXPECT_FALSE(fs::exists(shared / "Salaries.rtf"));
    EXPECT_TRUE(list.targets.get().empty());
}

TEST_F(TripwireTest, RemovingDeletesOnlyWhatStillLooksLikeADecoy) {
    const std::string heading(decoyTitle);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;  // the decoy's path, after creation
        bool deleted;
    } cases[] = {
        {"untouched", [](const fs::path&) {}, true},
        {"edited, keeping the heading", [&](const fs::path& p) { put(p, "notes " + heading + " more"); }, true},
        {"replaced by a foreign file", [](const fs::path& p) { put(p, "someone's own text"); }, false},
        {"65,535 bytes with the heading",
         [&](const fs::path& p) { put(p, heading + std::string(65535 - heading.size(), 'x')); }, true},
        {"65,536 bytes with the heading",
         [&](const fs::path& p) { put(p, heading + std::string(65536 - heading.size(), 'x')); }, false},
        {"Latin-1 text with the heading", [&](const fs::path& p) { put(p, "\xE9t\xE9 " + heading); }, true},
        {"a FIFO in its place",
         [](const fs::path& p) {
             fs::remove(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         },
         false},
        {"a link to a decoy in its place",
         [&](const fs::path& p) {
             fs::remove(p);
             put(p.string() + ".real", heading);
             fs::create_symlink(p.string() + ".real", p);
         },
         false},
        {"missing", [](const fs::path& p) { fs::remove(p); }, false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(list.createTripwire("Decoy", shared.string()), std::nullopt) << c.name;
        auto decoy = shared / "Decoy.rtf";
        c.make(decoy);
        bool there = fs::exists(fs::symlink_status(decoy));
        list.removeTarget(list.targets.get().back().id);
        EXPECT_TRUE(list.targets.get().empty()) << c.name;
        EXPECT_EQ(there && !fs::exists(fs::symlink_status(decoy)), c.deleted) << c.name;
        fs::remove_all(shared);
        fs::create_directories(shared);
    }
}

TEST_F(TripwireTest, AFolderThatIsGoneStillLetsTheTargetGo) {
    ASSERT_EQ(list.createTripwire("Decoy", shared.string()), std::nullopt);
    fs::remove_all(shared);
    list.removeTarget(list.targets.get()[0].id);
    EXPECT_TRUE(list.targets.get().empty());
}

TEST_F(TripwireTest, AStoredDecoyNameThatEscapesItsFolderIsNeverDeletedOrWritten) {
    put(dir / "x.rtf", std::string(decoyTitle));
    put(shared / "a/b.rtf", std::string(decoyTitle));
    for (std::string stored : {"../x.rtf", "a/b.rtf"}) {
        WatchTarget t{platform::UUID::random(),
                      WatchTarget::Kind::tripwire,
                      "x",
                      *bookmarks->bookmark(shared, false),
                      std::nullopt,
                      std::nullopt,
                      stored,
                      std::string("Shared"),
                      platform::Date::fromSince2001(1)};
        extrastest::put(dir / "watch-list.json", WatchList::encode({t}));
        WatchList loaded(dir / "watch-list.json", std::nullopt, bookmarks);
        ASSERT_EQ(loaded.targets.get().size(), 1u) << stored << ": the target loads and stays removable";
        EXPECT_FALSE(writeDecoy(shared.string(), stored)) << stored;
        loaded.removeTarget(t.id);
        EXPECT_TRUE(loaded.targets.get().empty()) << stored;
    }
    EXPECT_TRUE(fs::exists(dir / "x.rtf"));
    EXPECT_TRUE(fs::exists(shared / "a/b.rtf"));
}

}  // namespace
