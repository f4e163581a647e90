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
    Date lateYesterday = kNow.adding(-120);  // 23:59 the day before
    Date midnight = kNow.adding(-60);        // 00:00 today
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
    EXPECT_EQ(attentionWords(0), "Everything Vestagon needs is in place.");
    EXPECT_EQ(attentionWords(-2), "Everything Vestagon needs is in place.");
    EXPECT_EQ(attentionWords(1), "One thing needs attention.");
    EXPECT_EQ(attentionWords(2), "2 things need attention.");
}

TEST_F(EventWordingTest, WatchedFootnotes) {
    using O = std::optional<std::string>;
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

    EXPECT_EQ(wasMeExplanation(false, false), "That was me deletes this record from this computer.");
    EXPECT_EQ(wasMeExplanation(true, true),
              "That was me deletes this unlock's photo and video from this computer, and from your web vault if "
              "that is on. "
              "The photo was taken with this computer's camera.");
    EXPECT_EQ(wasMeExplanation(false, true),
              "That was me deletes this unlock's video from this computer, and from your web vault if that is on.");
}

}  // namespace
