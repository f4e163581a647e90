// The widget host's clock on virtual time: the entry due now is drawn, the next one at its date, and a new
// timeline is asked once the last entry is shown.
#include "platform/widgets/TimelineScheduler.h"

#include <gtest/gtest.h>

#include "tests/support/VirtualTime.h"

using namespace platform;
using namespace platform::widgets;

namespace {

class TimelineSchedulerTest : public testsupport::VirtualTimeTest {
protected:
    static constexpr double midnight = 800000000;  // the next midnight, as the widget would give it
    int asked = 0;
    std::vector<double> drawn;  // the dates of the entries drawn, in order
    /// What the widget answers: the dates it gives from now (none: an empty timeline).
    std::function<std::vector<double>(double now)> dates = [](double now) {
        return std::vector<double>{now, midnight, midnight + 86400};
    };
    StaticConfiguration config = [this] {
        StaticConfiguration c;
        c.kind = "Test";
        c.timeline = [this](const TimelineContext&, std::function<void(Timeline<DrawableEntry>)> done) {
            ++asked;
            Timeline<DrawableEntry> t;
            for (double d : dates(Date::now().secondsSince2001)) t.entries.push_back({Date{d}, nullptr});
            done(t);
        };
        return c;
    }();
    TimelineScheduler scheduler{
        config, {}, [this](const DrawableEntry& e) { drawn.push_back(e.date.secondsSince2001); }};
};

TEST_F(TimelineSchedulerTest, DrawsTheNextEntryAtMidnightAndAsksAgainAfterTheLast) {
    rt.setWall(midnight - 30);
    scheduler.reload();
    EXPECT_EQ(drawn, (std::vector<double>{midnight - 30}));
    EXPECT_EQ(scheduler.nextChange(), Date{midnight});

    // Nothing changes before midnight; at midnight the second entry is drawn.
    rt.advance(29);
    EXPECT_EQ(drawn.size(), 1u);
    rt.advance(1);
    EXPECT_EQ(drawn, (std::vector<double>{midnight - 30, midnight}));
    EXPECT_EQ(asked, 1);

    // At the last entry's date a new timeline is asked for, and its first entry drawn.
    rt.advance(86400);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(drawn.back(), midnight + 86400);
    EXPECT_EQ(scheduler.timelinesAsked(), 2);
}

TEST_F(TimelineSchedulerTest, AReloadRedrawsAtOnceAndACalendarSetForwardCounts) {
    rt.setWall(midnight - 3600);
    scheduler.reload();
    scheduler.reload();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(drawn.size(), 2u) << "each new timeline is drawn";
    // The calendar clock is set past midnight: the wall-clock timer fires.
    rt.setWall(midnight + 10);
    rt.runUntilIdle();
    EXPECT_EQ(drawn.back(), midnight);
}

TEST_F(TimelineSchedulerTest, ATimelineAlreadyAtItsEndIsAskedAgainOnlyAfterAWhile) {
    dates = [](double now) { return std::vector<double>{now}; };
    rt.setWall(midnight);
    scheduler.reload();
    EXPECT_EQ(asked, 1);
    rt.advance(TimelineScheduler::minimumReloadInterval - 1);
    EXPECT_EQ(asked, 1);
    rt.advance(1);
    EXPECT_EQ(asked, 2);

    dates = [](double) { return std::vector<double>{}; };
    rt.advance(TimelineScheduler::minimumReloadInterval);
    EXPECT_EQ(asked, 3);
    rt.advance(10 * TimelineScheduler::minimumReloadInterval);
    EXPECT_EQ(asked, 3) << "an empty timeline keeps what is drawn and asks nothing";
}

}  // namespace
