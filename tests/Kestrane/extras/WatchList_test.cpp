// The watch list: its file byte for byte, the lenient load, the refusals of every add, and saves that fail.
#include "Kestrane/extras/WatchList.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Kestrane/extras/WatchPaths.h"
#include "platform/foundation/Files.h"
#include "tests/Kestrane/extras/ExtrasFixtures.h"
#include "tests/support/FakeBookmarks.h"
#include "tests/support/TempDir.h"

using namespace vestagon;
using extrastest::contents;
using extrastest::fixture;
using extrastest::put;
using platform::Date;
using platform::UUID;
namespace fs = std::filesystem;

namespace {

std::vector<WatchTarget> goldenTargets() {
    WatchTarget file{*UUID::parse("6f1c1e3a-0b6b-4c1f-9f5a-2d3e4f506172"),
                     WatchTarget::Kind::file,
                     "Tax/Returns ✓",
                     platform::dataFrom("abc"),
                     std::nullopt,
                     Date::fromSince2001(789300000.5),
                     std::nullopt,
                     std::string("Documents"),
                     Date::fromSince2001(789296400.25)};
    WatchTarget app{*UUID::parse("0A1B2C3D-4E5F-4061-8273-849506172839"),
                    WatchTarget::Kind::app,
                    "Calculator",
                    std::nullopt,
                    std::string("org.gnome.Calculator"),
                    std::nullopt,
                    std::nullopt,
                    std::nullopt,
                    Date::fromSince2001(789296401)};
    WatchTarget tripwire{*UUID::parse("FFFFFFFF-0000-4000-8000-000000000001"),
                         WatchTarget::Kind::tripwire,
                         "Salaries",
                         platform::Data{0x00, 0xFF},
                         std::nullopt,
                         std::nullopt,
                         std::string("Salaries.rtf"),
                         std::string("Shared"),
                         Date::fromSince2001(789296402.125)};
    return {file, app, tripwire};
}

class WatchListTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path file = dir / "watch-list.json";
    std::shared_ptr<testsupport::FakeBookmarks> bookmarks = std::make_shared<testsupport::FakeBookmarks>();
    platform::ScopedFileFaults faults;

    std::unique_ptr<WatchList> makeList(std::optional<std::string> own = std::string("com.quorix.vestagon")) {
        return std::make_unique<WatchList>(file, own, bookmarks, [] { return Date::fromSince2001(800000000); });
    }
    fs::path folder(const std::string& name) {
        fs::create_directories(dir / name);
        return dir / name;
    }
};

TEST_F(WatchListTest, TheFileIsWrittenByteForByteAndReadsBackTheSame) {
    EXPECT_EQ(WatchList::encode(goldenTargets()), fixture("watch-list.json"));
    auto read = WatchList::decode(fixture("watch-list.json"));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, goldenTargets());

    // A save after a change writes the same form: "targets" first, no spaces, no nulls, "version" 1 last.
    put(file, fixture("watch-list.json"));
    auto list = makeList();
    list->markUsed(goldenTargets()[1].id, Date::fromSince2001(789296500));
    auto expected = goldenTargets();
    expected[1].lastSeenUsedDate = Date::fromSince2001(789296500);
    EXPECT_EQ(contents(file), WatchList::encode(expected));
    EXPECT_TRUE(contents(file).starts_with("{\"targets\":["));
    EXPECT_TRUE(contents(file).ends_with("],\"version\":1}"));
}

TEST_F(WatchListTest, TheFileIsReadElementByElement) {
    const std::string good =
        R"({"addedAt":1,"displayName":"A","id":"6F1C1E3A-0B6B-4C1F-9F5A-2D3E4F506172","kind":"file"})";
    struct Case {
        const char* name;
        std::string text;
        std::size_t loaded;
        bool keptAside;
    } cases[] = {
        {"one valid, one invalid", R"({"targets":[)" + good + R"(,{"id":"x"}],"version":1})", 1, true},
        {"version 7", R"({"targets":[)" + good + R"(],"version":7})", 1, false},
        {"no version", R"({"targets":[)" + good + R"(]})", 1, false},
        {"no targets", R"({"version":1})", 0, true},
        {"not JSON", "{targets", 0, true},
        {"an array at the top", "[]", 0, true},
        {"without addedAt",
         R"({"targets":[{"displayName":"A","id":"6F1C1E3A-0B6B-4C1F-9F5A-2D3E4F506172","kind":"file"}]})", 0, true},
        {"a date as text",
         R"({"targets":[{"addedAt":"1","displayName":"A","id":"6F1C1E3A-0B6B-4C1F-9F5A-2D3E4F506172","kind":"file"}]})",
         0, true},
        {"a bookmark not base64",
         R"({"targets":[{"addedAt":1,"bookmark":"a","displayName":"A","id":"6F1C1E3A-0B6B-4C1F-9F5A-2D3E4F506172","kind":"file"}]})",
         0, true},
        {"an id that is no UUID", R"({"targets":[{"addedAt":1,"displayName":"A","id":"nope","kind":"file"}]})", 0,
         true},
        {"an unknown kind",
         R"({"targets":[{"addedAt":1,"displayName":"A","id":"6F1C1E3A-0B6B-4C1F-9F5A-2D3E4F506172","kind":"disk"}]})",
         0, true},
        {"a lower-case id, an extra key, a null place",
         R"({"targets":[{"addedAt":1,"displayName":"A","id":"6f1c1e3a-0b6b-4c1f-9f5a-2d3e4f506172","kind":"file","x":2,"placeName":null}]})",
         1, false},
        {"an element that is not an object", R"({"targets":[1,)" + good + "]}", 1, true},
    };
    for (const auto& c : cases) {
        put(file, c.text);
        auto list = makeList();
        EXPECT_EQ(list->targets.get().size(), c.loaded) << c.name;
        EXPECT_EQ(contents(file), c.text) << c.name << ": loading writes nothing";

        // The first save keeps what it would lose aside; a later one keeps nothing more.
        list->markUsed(list->targets.get().empty() ? UUID::random() : list->targets.get()[0].id,
                       Date::fromSince2001(5));
        (void)list->addApp("org.example.one", "One");
        (void)list->addApp("org.example.two", "Two");
        std::size_t aside = 0;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            if (entry.path().filename().string().starts_with("watch-list.unreadable-")) {
                ++aside;
                EXPECT_EQ(contents(entry.path()), c.text) << c.name;
                fs::remove(entry.path());
            }
        }
        EXPECT_EQ(aside, c.keptAside ? 1u : 0u) << c.name;
        EXPECT_EQ(WatchList::decode(contents(file))->size(), c.loaded + 2) << c.name;
    }
}

TEST_F(WatchListTest, ATargetWithoutPlaceAndBookmarkLoadsWithBothAbsent) {
    put(file,
        R"({"targets":[{"addedAt":2.5,"displayName":"A","id":"6F1C1E3A-0B6B-4C1F-9F5A-2D3E4F506172","kind":"folder"}]})");
    auto list = makeList();
    ASSERT_EQ(list->targets.get().size(), 1u);
    const auto& t = list->targets.get()[0];
    EXPECT_FALSE(t.placeName);
    EXPECT_FALSE(t.bookmark);
    EXPECT_EQ(t.kind, WatchTarget::Kind::folder);
    EXPECT_EQ(t.addedAt, Date::fromSince2001(2.5));
}

TEST_F(WatchListTest, AddsAreRefusedWithTheirSentences) {
    auto docs = folder("home/Documents");
    put(docs / "plan.txt", "x");
    fs::create_directory_symlink(docs, dir / "home/link");
    auto cloud = folder("home/Library/CloudStorage/Drive/Work");
    auto icloud = folder("home/Library/Mobile Documents/com~apple~CloudDocs/Work");
    put(dir / "apps/.DESKTOP", "[Desktop Entry]\nType=Application\nName=Nothing\n");
    put(dir / "apps/site.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.com\n");
    put(dir / "apps/calc.desktop", "[Desktop Entry]\nType=Application\nName=Calculator\n");
    put(dir / "apps/Editor.DESKTOP", "[Desktop Entry]\nType=Application\nName=Editor\n");

    auto list = makeList();
    ASSERT_EQ(list->addFileOrFolder(docs.string()), std::nullopt);
    ASSERT_EQ(list->addApp("org.gnome.Calculator", "Calculator"), std::nullopt);

    struct Case {
        const char* name;
        std::function<std::optional<std::string>()> add;
        std::optional<std::string> answer;
    } cases[] = {
        {"a cloud storage folder", [&] { return list->addFileOrFolder(cloud.string()); },
         "'Work' is in a cloud storage folder. Vestagon can't watch those yet, so choose something kept on this "
         "computer."},
        {"iCloud Drive", [&] { return list->addFileOrFolder(icloud.string()); },
         "'Work' is in iCloud Drive. Vestagon can't watch iCloud Drive yet, so choose something kept on this "
         "computer."},
        {"the same folder through a link", [&] { return list->addFileOrFolder((dir / "home/link").string()); },
         "'link' is already watched."},
        {"the same folder through ..", [&] { return list->addFileOrFolder((docs / "../Documents").string()); },
         "'Documents' is already watched."},
        {"an identifier differing in case", [&] { return list->addApp("ORG.GNOME.calculator", "Calc"); },
         "'Calc' is already watched."},
        {"the same desktop entry id", [&] { return list->addAppAt((dir / "apps/calc.desktop").string()); },
         std::nullopt},
        {"the program itself", [&] { return list->addApp("Com.Quorix.Vestagon", "Vestagon"); },
         "Vestagon can't watch itself."},
        {"one of its components", [&] { return list->addApp("com.quorix.vestagon.widgets", "Widgets"); },
         "Vestagon can't watch itself."},
        {"the own prefix with anything after it", [&] { return list->addApp("com.quorix.vestagonx", "X"); },
         "Vestagon can't watch itself."},
        {"Finder in capitals", [&] { return list->addApp("COM.APPLE.FINDER", "Finder"); },
         "Finder can't be watched: it comes to the front all the time."},
        {"\".DESKTOP\" without an id", [&] { return list->addFileOrFolder((dir / "apps/.DESKTOP").string()); },
         "That isn't an app Vestagon can watch."},
        {"a desktop entry that is no application",
         [&] { return list->addFileOrFolder((dir / "apps/site.desktop").string()); },
         "That isn't an app Vestagon can watch."},
        {"a desktop entry in capitals goes the application way",
         [&] { return list->addFileOrFolder((dir / "apps/Editor.DESKTOP").string()); }, std::nullopt},
    };
    for (const auto& c : cases) {
        auto before = list->targets.get().size();
        auto answer = c.add();
        EXPECT_EQ(answer, c.answer) << c.name;
        if (answer) {
            EXPECT_EQ(list->targets.get().size(), before) << c.name << ": a refusal changes nothing";
        }
    }
    // "calc" differs from "org.gnome.Calculator": a desktop entry's id is its file's name.
    const auto& added = list->targets.get();
    ASSERT_EQ(added.size(), 4u);
    EXPECT_EQ(added[2].bundleID, "calc");
    EXPECT_EQ(added[3].bundleID, "Editor");
    EXPECT_EQ(added[3].displayName, "Editor");
    EXPECT_FALSE(added[3].bookmark);
    EXPECT_FALSE(added[3].placeName);
}

TEST_F(WatchListTest, AFolderIsAFolderAndEverythingElseAFile) {
    auto docs = folder("Documents");
    fs::create_directory(docs / "Letter.rtfd");
    put(docs / "plan.txt", "x");
    auto list = makeList();
    ASSERT_EQ(list->addFileOrFolder((docs / "Letter.rtfd").string()), std::nullopt);
    ASSERT_EQ(list->addFileOrFolder((docs / "plan.txt").string()), std::nullopt);
    ASSERT_EQ(list->addFileOrFolder((docs / "gone.txt").string()), "That couldn't be added. Try choosing it again.");
    const auto& t = list->targets.get();
    EXPECT_EQ(t[0].kind, WatchTarget::Kind::folder);  // no packages here
    EXPECT_EQ(t[1].kind, WatchTarget::Kind::file);
    EXPECT_EQ(t[1].displayName, "plan.txt");
    EXPECT_EQ(t[1].placeName, "Documents");
    EXPECT_EQ(t[1].addedAt, Date::fromSince2001(800000000));
    EXPECT_EQ(bookmarks->made.back(), std::make_pair((docs / "gone.txt").string(), true));
    EXPECT_TRUE(list->isWatched((docs / "plan.txt").string()));
    bookmarks->failResolve.insert((docs / "plan.txt").string());
    EXPECT_FALSE(list->isWatched((docs / "plan.txt").string())) << "a bookmark that doesn't resolve never matches";
}

TEST_F(WatchListTest, AnAddWhoseSaveFailsIsUndoneAndSaysSo) {
    auto docs = folder("Documents");
    auto list = makeList();
    int changes = 0;
    auto sub = list->targets.publisher().dropFirst().sink([&](const auto&) { ++changes; });
    platform::FileFaults::failWrites(file);
    EXPECT_EQ(list->addFileOrFolder(docs.string()), "That couldn't be added. Try choosing it again.");
    EXPECT_EQ(list->addApp("org.example.app", "App"), "That couldn't be added. Try choosing it again.");
    EXPECT_TRUE(list->targets.get().empty());
    EXPECT_EQ(changes, 0);
    platform::FileFaults::reset();
    EXPECT_EQ(list->addApp("org.example.app", "App"), std::nullopt);
    EXPECT_EQ(changes, 1);
}

TEST_F(WatchListTest, UnknownIdsAndTheSameBookmarkWriteNothing) {
    auto list = makeList();
    list->markUsed(UUID::random(), Date::fromSince2001(1));
    list->refreshBookmark(UUID::random(), platform::Data{1});
    list->removeTarget(UUID::random());
    EXPECT_FALSE(fs::exists(file));

    ASSERT_EQ(list->addFileOrFolder(folder("Documents").string()), std::nullopt);
    auto written = fs::last_write_time(file);
    fs::last_write_time(file, written - std::chrono::hours(1));
    list->refreshBookmark(list->targets.get()[0].id, list->targets.get()[0].bookmark);
    EXPECT_EQ(fs::last_write_time(file), written - std::chrono::hours(1));
    list->refreshBookmark(list->targets.get()[0].id, std::nullopt);
    EXPECT_FALSE(list->targets.get()[0].bookmark);
    EXPECT_FALSE(WatchList::decode(contents(file))->at(0).bookmark);
}

TEST_F(WatchListTest, SummaryAndHiddenCountFollowTheFeatures) {
    auto list = makeList();
    ASSERT_EQ(list->addApp("org.example.a", "A"), std::nullopt);
    ASSERT_EQ(list->createTripwire("Salaries", folder("Shared").string()), std::nullopt);
    FeatureSet none, watched{{DripFeature::watched}}, tripwires{{DripFeature::tripwires}},
        both{{DripFeature::watched, DripFeature::tripwires}};
    EXPECT_EQ(list->summary(none), std::nullopt);
    EXPECT_EQ(list->summary(tripwires), "1 watched");
    EXPECT_EQ(list->summary(both), "2 watched");
    EXPECT_EQ(list->hiddenCount(tripwires), 1u);
    EXPECT_EQ(list->hiddenCount(watched), 0u);
    WatchList empty(dir / "empty.json", std::nullopt, bookmarks);
    EXPECT_EQ(empty.summary(both), std::nullopt);
}

TEST(WatchPathsTest, NamesAreCleaned) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"100 characters keep 80", std::string(100, 'a'), std::string(80, 'a')},
        {"a right-to-left override removed", "evil\u202Etxt.exe", "eviltxt.exe"},
        {"a tab made a space", "a\tb", "a b"},
        {"a line break inside made a space, ends trimmed", "\n a\nb \n", "a b"},
        {"a zero-width joiner made a space", "a\u200Db", "a b"},
        {"clusters counted, not bytes", std::string(80, 'x') + "e\u0301", std::string(80, 'x')},
        {"combining marks stay with their letter", std::string(79, 'x') + "e\u0301z", std::string(79, 'x') + "e\u0301"},
        {"only marks", "\u200E\u200F", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cleanName(c.in), c.out) << c.name;
}

TEST(WatchPathsTest, CanonicalPathsResolveWhatExists) {
    testsupport::TempDir dir;
    fs::create_directory(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "link");
    auto real = fs::canonical(dir.path() / "real").string();
    EXPECT_EQ(canonicalPath((dir / "link").string()), real);
    EXPECT_EQ(canonicalPath((dir / "link/missing").string()), real + "/missing");
    EXPECT_EQ(canonicalPath("/no/such/place"), "/no/such/place");
    EXPECT_EQ(cloudPlace("/home/a/Library/CloudStorage/x/../y"), CloudPlace::cloudStorage);
    EXPECT_EQ(cloudPlace("/home/a/library/cloudstorage/y"), std::nullopt);
}

}  // namespace
