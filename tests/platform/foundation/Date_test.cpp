#include <gtest/gtest.h>

#include "platform/foundation/Date.h"
#include "platform/foundation/ISO8601.h"
#include "tests/support/VirtualTime.h"

using platform::Date;

namespace {

struct Written {
    double seconds;
    const char* text;
};

TEST(ISO8601, WritesWholeSecondsInUTC) {
    const Written cases[] = {
        {0, "2001-01-01T00:00:00Z"},
        {789296400, "2026-01-05T09:00:00Z"},
        {789296400.999, "2026-01-05T09:00:00Z"},  // the fraction is dropped
        {-0.5, "2000-12-31T23:59:59Z"},           // toward the past, not toward zero
        {730902896, "2024-02-29T12:34:56Z"},
        {-978307200, "1970-01-01T00:00:00Z"},
        {-13197600000, "1582-10-15T00:00:00Z"},  // first Gregorian day
        {-13197686400, "1582-10-04T00:00:00Z"},  // the Julian day before it
        {Date::distantPast().secondsSince2001, "0001-01-01T00:00:00Z"},
        {Date::distantFuture().secondsSince2001, "4001-01-01T00:00:00Z"},
        {252423993599, "9999-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::iso8601(Date{c.seconds}), c.text) << c.seconds;
        if (c.seconds == static_cast<double>(static_cast<long long>(c.seconds))) {
            auto back = platform::parseISO8601(c.text);
            ASSERT_TRUE(back) << c.text;
            EXPECT_EQ(back->secondsSince2001, c.seconds) << c.text;
        }
    }
}

TEST(ISO8601, ReadsFractionsAndOffsets) {
    const Written cases[] = {
        {789296400, "2026-01-05T09:00:00Z"},          {789296400.25, "2026-01-05T09:00:00.25Z"},
        {789296400.123, "2026-01-05T09:00:00.123Z"},  {789296400, "2026-01-05T11:00:00+02:00"},
        {789296400, "2026-01-05T03:30:00-0530"},      {789296400, "2026-01-05T09:00:00+00:00"},
        {789296400.5, "2026-01-05T10:00:00.5+01:00"},
    };
    for (const auto& c : cases) {
        auto date = platform::parseISO8601(c.text);
        ASSERT_TRUE(date) << c.text;
        EXPECT_NEAR(date->secondsSince2001, c.seconds, 1e-6) << c.text;
    }
}

TEST(ISO8601, RefusesMalformedText) {
    const char* bad[] = {
        "",
        "2026-01-05",
        "2026-01-05T09:00:00",   // no zone
        "2026-01-05 09:00:00Z",  // space for T
        "2026-1-05T09:00:00Z",
        "2026-02-29T00:00:00Z",  // not a leap year
        "2026-13-01T00:00:00Z",
        "2026-01-05T24:00:00Z",
        "2026-01-05T09:60:00Z",
        "2026-01-05T09:00:60Z",
        "2026-01-05T09:00:00.Z",  // a point without digits
        "2026-01-05T09:00:00+2:00",
        "2026-01-05T09:00:00Zjunk",
        "0000-01-01T00:00:00Z",
    };
    for (const char* text : bad) EXPECT_FALSE(platform::parseISO8601(text)) << text;
}

TEST(DateEpochs, ConvertBetween1970And2001) {
    EXPECT_EQ(Date::fromSince1970(1767603600).secondsSince2001, 789296400);
    EXPECT_EQ(Date{789296400}.since1970(), 1767603600);
    EXPECT_EQ(Date::fromSince1970(0).secondsSince2001, -978307200);
    EXPECT_EQ(Date{10}.adding(5.5).since(Date{10}), 5.5);
    EXPECT_LT(Date::distantPast(), Date{0});
    EXPECT_GT(Date::distantFuture(), Date{1e10});
}

class DateNow : public testsupport::VirtualTimeTest {};

TEST_F(DateNow, ReadsTheRuntimesWallClock) {
    rt.setWall(1000.25);
    EXPECT_EQ(Date::now().secondsSince2001, 1000.25);
    rt.sleep(60);
    EXPECT_EQ(Date::now().secondsSince2001, 1060.25);
}

}  // namespace
