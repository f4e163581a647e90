#include <gtest/gtest.h>

#include "Kestrane/design/EventWording.h"
#include "shared/ShortDateTime.h"
#include "shared/TextLocale.h"

using namespace vestagon;
using platform::Date;

namespace {

// 2026-03-03 00:01 in Berlin (23:01 UTC the day before).
const Date kNow = Date::fromSince1970(1772492460);

class EventWordingTest : public ::testing::Test {
protected:
    ScopedTextLocale pin{"en_GB", "Europe/Berlin"};
};

TEST_F(EventWordingTest, RelativeDays) {
    Date lateYesterday = kNow.adding(-120);      // 23:59 the day before
    Date midnight = kNow.adding(-60);            // 00:00 today
    Date twoDaysBack = kNow.adding(-86400 - 3600);
    Date tomorrow = kNow.adding(86400);
    EXPECT_EQ(relativeDay(lateYesterday, kNow), "23:59 yesterday");
    EXPECT_EQ(relativeDay(midnight, kNow), "00:00 today");
    EXPECT_EQ(relativeDay(twoDaysBack, kNow), shortDateTime(twoDaysBack));
    EXPECT_EQ(relativeDay(tomorrow, kNow), shortDateTime(tomorrow));
    EXPECT_EQ(relativeDayAt(lateYesterday, kNow), "yesterday at 23:59");
    EXPECT_EQ(relativeDayAt(midnight, kNow), "today at 00:00");
    EXPECT_EQ(relativeDayAt(twoDaysBack, kNow), "Sun, 1 Mar, 23:01");
    EXPECT_EQ(daySectionTitle(midnight, kNow), "Today");
    EXPECT_EQ(daySectionTitle(lateYesterday, kNow), "Yesterday");
    EXPECT_EQ(daySectionTitle(twoDaysBack, kNow), "Sunday, 1 March");
    {
        ScopedTextLocale us("en_US", "America/Los_Angeles");
        EXPECT_EQ(relativeDayAt(kNow, kNow), "today at 3:01\u202fPM");
    }
}

TEST_F(EventWordingTest, AgoWords) {
    struct Case {
        double secondsBefore;
        std::string expected;
    };
    for (const auto& c : std::vector<Case>{{59.9, "just now"},
                                           {-10, "just now"},
                                           {60, "1 minute ago"},
                                           {119, "1 minute ago"},
                                           {120, "2 minutes ago"},
                                           {3599, "59 minutes ago"},
                                           {3600, "1 hour ago"},
                                           {7199, "1 hour ago"},
                                           {7200, "2 hours ago"},
                                           {86399, "23 hours ago"},
                                           {86400, shortDateTime(kNow.adding(-86400))}}) {
        EXPECT_EQ(agoWords(kNow.adding(-c.secondsBefore), kNow), c.expected) << c.secondsBefore;
    }
}

TEST_F(EventWordingTest, Counts) {
    struct Case {
        int pins, answers;
        std::optional<std::string> expected;
    };
    for (const auto& c : std::vector<Case>{{0, 0, std::nullopt},
                                           {-1, -3, std::nullopt},
                                           {1, 0, "1 wrong PIN"},
                                           {0, 1, "1 wrong answer"},
                                           {2, 1, "2 wrong PINs and 1 wrong answer"},
                                           {1, 3, "1 wrong PIN and 3 wrong answers"}})
        EXPECT_EQ(wrongPinWords(c.pins, c.answers), c.expected) << c.pins << "/" << c.answers;
    EXPECT_EQ(attentionWords(0), "Everything Vestagon needs is in place.");
    EXPECT_EQ(attentionWords(-2), "Everything Vestagon needs is in place.");
    EXPECT_EQ(attentionWords(1), "One thing needs attention.");
    EXPECT_EQ(attentionWords(2), "2 things need attention.");
}

TEST_F(EventWordingTest, WatchedItems) {
    using O = std::optional<std::string>;
    EXPECT_EQ(watchedKindWords("watched-file", O("  \n ")), "a watched file");
    EXPECT_EQ(watchedKindWords("watched-folder", std::nullopt), "a watched folder");
    EXPECT_EQ(watchedKindWords("watched-app", std::nullopt), "a watched app");
    EXPECT_EQ(watchedKindWords("tripwire", O("")), "a tripwire file");
    EXPECT_EQ(watchedKindWords("power-unplugged", std::nullopt), "something watched");
    EXPECT_EQ(watchedKindWords("watched-app", O(" Mail\n")), "Mail");
    EXPECT_EQ(watchedKindWords("watched-file", O("Taxes.pdf")), "'Taxes.pdf'");
    EXPECT_EQ(watchedKindWords("watched-file", O("\u00A0Notes\u2003")), "'Notes'");

    EXPECT_EQ(openedItemWords("tripwire", O("Passwords.rtf"), O(" Documents ")), "'Passwords.rtf', your tripwire in Documents");
    EXPECT_EQ(openedItemWords("tripwire", std::nullopt, O("Documents")), "a tripwire file");
    EXPECT_EQ(openedItemWords("tripwire", O("x"), O("  ")), "'x'");
    EXPECT_EQ(openedItemWords("watched-file", O("x"), O("Documents")), "'x'");

    std::vector<WatchedOpening> openings{{"watched-file", "a.txt"}, {"tripwire", "b.rtf", "Desktop"}, {"tripwire", std::nullopt},
                                         {"watched-app", "Notes"}, {"watched-folder", std::nullopt}};
    EXPECT_EQ(joinedNames(std::vector<WatchedOpening>{}), std::nullopt);
    EXPECT_EQ(joinedNames(std::vector<WatchedOpening>(openings.begin(), openings.begin() + 1)), "'a.txt'");
    EXPECT_EQ(joinedNames(std::vector<WatchedOpening>(openings.begin(), openings.begin() + 2)),
              "'a.txt' and 'b.rtf' (a tripwire in Desktop)");
    EXPECT_EQ(joinedNames(std::vector<WatchedOpening>(openings.begin(), openings.begin() + 3)),
              "'a.txt', 'b.rtf' (a tripwire in Desktop) and a tripwire file (a tripwire)");
    EXPECT_EQ(joinedNames(std::vector<WatchedOpening>(openings.begin(), openings.begin() + 4)),
              "'a.txt', 'b.rtf' (a tripwire in Desktop) and a tripwire file (a tripwire), and 1 more");
    EXPECT_EQ(joinedNames(openings), "'a.txt', 'b.rtf' (a tripwire in Desktop) and a tripwire file (a tripwire), and 2 more");

    struct Trigger {
        std::string kind, name;
    };
    EXPECT_EQ(joinedNames(std::vector<Trigger>{{"watched-app", "Mail"}, {"tripwire", ""}}), "Mail and a tripwire file");
    EXPECT_EQ(joinedNames(std::vector<Trigger>{}), std::nullopt);

    EXPECT_EQ(watchedFootnote(O("'a.txt'"), true),
              "'a.txt'. While Vestagon is on, anyone who opens one is photographed, just like an unlock.");
    EXPECT_EQ(watchedFootnote(std::nullopt, false), "Watched while Vestagon is on.");
}

TEST_F(EventWordingTest, StatesAndSummaries) {
    using O = std::optional<std::string>;
    EXPECT_EQ(turnedOnWords(O("owner")), "turned on by you");
    EXPECT_EQ(turnedOnWords(O("schedule")), "turned on as scheduled");
    EXPECT_EQ(turnedOnWords(O("remote")), "turned on remotely");
    EXPECT_EQ(turnedOnWords(O("iphone-away")), "turned on because your iPhone wasn't near");
    EXPECT_EQ(turnedOnWords(O("Owner")), std::nullopt);
    EXPECT_EQ(turnedOnWords(std::nullopt), std::nullopt);

    EXPECT_EQ(upToDateWords(" 2.1 (45)\t"), "Up to date, 2.1 (45)");
    EXPECT_EQ(upToDateWords("   "), "Up to date");
    EXPECT_EQ(upToDateWords("\n"), "Up to date, \n");

    EXPECT_EQ(captureSummary(false, std::nullopt, false), "Photo.");
    EXPECT_EQ(captureSummary(true, std::nullopt, true), "Photo and 5-second video, saved to your web vault.");
    EXPECT_EQ(captureSummary(false, O("a@b.c"), true), "Photo, emailed to a@b.c and saved to your web vault.");

    EXPECT_EQ(alertMailState("sent", O("a@b.c")), "Sent to a@b.c");
    EXPECT_EQ(alertMailState("sent", std::nullopt), "Sent");
    EXPECT_EQ(alertMailState("queued", O("a@b.c")), "Sending");
    EXPECT_EQ(alertMailState("rejected", std::nullopt), "Couldn't be sent");
    EXPECT_EQ(alertMailState("none", O("a@b.c")), std::nullopt);
    EXPECT_EQ(vaultSaveState("saved"), "Saved");
    EXPECT_EQ(vaultSaveState("queued"), "Saving");
    EXPECT_EQ(vaultSaveState("rejected"), "Couldn't be saved");
    EXPECT_EQ(vaultSaveState("none"), std::nullopt);

    EXPECT_EQ(wasMeExplanation(false, false), "That was me deletes this record from this computer.");
    EXPECT_EQ(wasMeExplanation(true, true),
              "That was me deletes this unlock's photo and video from this computer, and from your web vault if "
              "that is on. "
              "The photo was taken with this computer's camera.");
    EXPECT_EQ(wasMeExplanation(false, true),
              "That was me deletes this unlock's video from this computer, and from your web vault if that is on.");
}

}  // namespace
