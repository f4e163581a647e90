// The outbox's shared file functions: the name rule, task descriptions and placing a file.
#include <gtest/gtest.h>

#include "Kestrane/alerts/OutboxFiles.h"
#include "platform/foundation/Files.h"
#include "tests/support/TempDir.h"

namespace vestagon {
namespace {

TEST(OutboxFilesTest, NameRule) {
    const std::string id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    struct Case {
        std::string name;
        bool passes;
    };
    const Case cases[] = {
        {"watch-" + id + ".jpg", true},
        {"watch-e621e1f8-c36c-495a-93fc-0c247a3e6e5f.jpg", true},
        {"watch-" + id + "-12.json", true},
        {"watch-" + id + ".json", false},
        {"watch-" + id + "-.json", false},
        {"watch-" + id + "-+1.json", false},
        {"watch-" + id + "-1a.json", false},
        {"watch-" + id + "-\xd9\xa1.json", false},
        {"watch-.jpg", false},
        {"Watch-" + id + ".jpg", false},
        {"watch-" + id + ".JPG", false},
        {"watch-../" + id + ".jpg", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isOutboxFileName(c.name), c.passes) << c.name;
}

TEST(OutboxFilesTest, TaskDescriptions) {
    const std::string id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    auto info = parseTaskDescription("watch|" + id + "|3|/a/b|c.json");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->id.uuidString(), id);
    EXPECT_EQ(info->attempt, 3);
    EXPECT_EQ(info->cleanup, "/a/b|c.json");
    EXPECT_EQ(info->sendKey(), id + "|3");
    auto bare = parseTaskDescription("watch|" + id + "|+2|");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->attempt, 2);
    EXPECT_FALSE(bare->cleanup);
    const std::string refused[] = {"watch|" + id + "|3", "Watch|" + id + "|3|",
                                   "watch|" + id + "||", "watch|" + id + "|99999999999999999999|",
                                   "watch|nope|1|",      "watch|" + id + "|+-1|"};
    for (const auto& r : refused) EXPECT_FALSE(parseTaskDescription(r)) << r;
    EXPECT_FALSE(parseTaskDescription(std::nullopt));
    auto op = *platform::UUID::parse(id);
    EXPECT_EQ(parseTaskDescription(watchTaskDescription(op, 4, std::filesystem::path("/x/y.json")))->cleanup,
              "/x/y.json");
}

TEST(OutboxFilesTest, PlaceFileKeepsAnEqualFileAndReplacesAnother) {
    testsupport::TempDir dir;
    auto from = dir.path() / "a.jpg";
    auto to = dir.path() / "b.jpg";
    ASSERT_TRUE(platform::writeFileAtomically(from, std::string_view("12345")));
    ASSERT_TRUE(platform::writeFileAtomically(to, std::string_view("abcde")));
    EXPECT_TRUE(placeFile(from, to));
    EXPECT_EQ(platform::stringFrom(*platform::readFile(to).data), "abcde");  // same size: left alone
    ASSERT_TRUE(platform::writeFileAtomically(to, std::string_view("xy")));
    EXPECT_TRUE(placeFile(from, to));
    EXPECT_EQ(platform::stringFrom(*platform::readFile(to).data), "12345");
    EXPECT_TRUE(std::filesystem::exists(from));
    EXPECT_FALSE(placeFile(dir.path() / "missing.jpg", dir.path() / "c.jpg"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "c.jpg.partial"));
}

}  // namespace
}  // namespace vestagon
