// The update texts, the version label of update checks and the minimum-build comparison: tables.
#include <gtest/gtest.h>

#include "Kestrane/upkeep/ReadyInstall.h"
#include "Kestrane/upkeep/UpdateGate.h"
#include "Kestrane/upkeep/UpdateState.h"
#include "Kestrane/upkeep/UpdateWording.h"

namespace vestagon {
namespace {

using Opt = std::optional<std::string>;

TEST(UpdateWordingTest, VersionPartTakesOneToTwelveDigitsAndDotsStartingWithADigit) {
    struct Case {
        const char* text;
        Opt result;
    };
    const Case cases[] = {
        {"1.5", "1.5"},         {"212", "212"},       {"123456789012", "123456789012"}, {"", std::nullopt},
        {"v1.5", std::nullopt}, {".5", std::nullopt}, {"1.5-beta", std::nullopt},       {"1.2.3.4.5.6.7", std::nullopt},
        {" 1.5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(versionPart(c.text), c.result) << c.text;
}

TEST(UpdateWordingTest, VersionLabelIsAtMostTwentyFourCharacters) {
    struct Case {
        const char* name;
        Opt shortVersion, build, label;
    };
    const Case cases[] = {
        {"the usual", "1.5", "212", "1.5 (212)"},
        {"24 characters", "123456789012", "123456789", "123456789012 (123456789)"},
        {"25 characters", "123456789012", "1234567890", std::nullopt},
        {"a letter in the build", "1.5", "212a", std::nullopt},
        {"no build", "1.5", std::nullopt, std::nullopt},
        {"no short version", std::nullopt, "212", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(versionLabel(c.shortVersion, c.build), c.label) << c.name;
}

TEST(UpdateWordingTest, VersionTextJoinsDisplayAndVersion) {
    struct Case {
        Opt display, version;
        std::string text;
    };
    const Case cases[] = {
        {"1.5", "212", "1.5 (212)"},    {"1.5", "1.5", "1.5"}, {std::nullopt, "212", "212"},
        {" 1.5 ", std::nullopt, "1.5"}, {"", "", ""},          {"\t1.6\n", " 300 ", "1.6 (300)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateWording::versionText(c.display, c.version), c.text)
            << c.display.value_or("none") << " / " << c.version.value_or("none");
}

TEST(UpdateWordingTest, MenuTextAndRowFollowAvailabilityAndTheLockWait) {
    using Row = UpdateWording::Row;
    struct Case {
        const char* name;
        Opt available;
        bool atLock;
        std::string running;
        std::string menu;
        Row row;
    };
    const Case cases[] = {
        {"nothing", std::nullopt, true, "1.5 (212)", "Check for updates…", {"Vestagon 1.5 (212)", "Up to date", false}},
        {"empty text", "", false, "1.5 (212)", "Check for updates…", {"Vestagon 1.5 (212)", "Up to date", false}},
        {"no running version", std::nullopt, false, "", "Check for updates…", {"Vestagon", "Up to date", false}},
        {"waits for the lock",
         "1.6 (300)",
         true,
         "1.5",
         "Update ready: installs next time your computer is locked",
         {"Update ready", "Installs next time your computer is locked", true}},
        {"available",
         "1.6 (300)",
         false,
         "1.5",
         "Update available: install…",
         {"Update available", "Version 1.6 (300)", true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpdateWording::menuText(c.available, c.atLock), c.menu) << c.name;
        EXPECT_EQ(UpdateWording::row(c.available, c.atLock, c.running), c.row) << c.name;
    }
}

TEST(UpdateWordingTest, ShouldRemindOfANewNonBlankVersionOnly) {
    struct Case {
        std::string version;
        Opt last;
        bool remind;
    };
    const Case cases[] = {
        {"1.6", std::nullopt, true}, {"1.6", "1.6", false},         {" 1.6 ", "1.6", false},
        {"1.7", "1.6", true},        {"  \n", std::nullopt, false}, {"", "1.6", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateWording::shouldRemind(c.version, c.last), c.remind) << "'" << c.version << "'";
    EXPECT_EQ(UpdateWording::reminder("1.6"),
              (UpdateWording::Reminder{"A Vestagon update is ready", "Version 1.6. Open Vestagon to install it."}));
}

TEST(UpdateWordingTest, BuildIsBelowMinimumOnlyForAWholeNumberBelowAPositiveMinimum) {
    struct Case {
        Opt build;
        std::optional<std::int64_t> minimum;
        bool below;
    };
    const Case cases[] = {
        {" 212 ", 213, true},       {"+212", 213, true},
        {"-5", 213, true},          {"212.1", 213, false},
        {"212a", 213, false},       {"", 213, false},
        {"+", 213, false},          {"+-5", 213, false},
        {"213", 213, false},        {"99999999999999999999", 213, false},
        {std::nullopt, 213, false}, {"212", std::nullopt, false},
        {"212", 0, false},          {"212", -1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateGate::buildIsBelowMinimum(c.build, c.minimum), c.below)
            << "'" << c.build.value_or("none") << "' < " << c.minimum.value_or(-999);
}

TEST(UpdateWordingTest, OnlyTheUpdateUserInfoMarksTheReminder) {
    EXPECT_TRUE(UpdateState::isUpdateNotification(platform::Json{{"vestagon", "update"}}));
    EXPECT_FALSE(UpdateState::isUpdateNotification(platform::Json{{"vestagon", "unlock"}}));
    EXPECT_FALSE(UpdateState::isUpdateNotification(platform::Json{{"vestagon", 1}}));
    EXPECT_FALSE(UpdateState::isUpdateNotification(platform::Json::array()));
}

}  // namespace
}  // namespace vestagon
