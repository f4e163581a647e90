// The turn-on schedule in America/New_York on virtual time: starts across daylight-saving changes, the
// due window and its edges, the look-back, sleep, the timer, the stored list and its keep-aside.
#include "Kestrane/extras/TurnOnSchedule.h"

#include <gtest/gtest.h>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "platform/foundation/Logger.h"
#include "platform/system/ClockNotices.h"
#include "platform/system/SessionNotices.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace vestagon {
namespace {

using platform::Date;

constexpr int sunday = 1, monday = 2, saturday = 7;
const std::set<int> everyDay{1, 2, 3, 4, 5, 6, 7};

class TurnOnScheduleTest : public testsupport::VirtualTimeTest {
protected:
    testsupport::TempDir files;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(files / "defaults.json");
    platform::NoticeCenter workspace;
    platform::NoticeCenter clock;
    std::string zone = "America/New_York";
    std::vector<Occurrence> armed;
    platform::ScopedLogCapture log;

    std::unique_ptr<icu::Calendar> calendar() const {
        UErrorCode status = U_ZERO_ERROR;
        auto cal = std::make_unique<icu::GregorianCalendar>(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)), icu::Locale("en_US"), status);
        EXPECT_TRUE(U_SUCCESS(status));
        return cal;
    }
    /// A wall-clock time in the schedule's zone.
    Date at(int year, int month, int day, int hour, int minute, int second = 0) const {
        auto cal = calendar();
        cal->clear();
        cal->set(year, month - 1, day, hour, minute, second);
        UErrorCode status = U_ZERO_ERROR;
        return Date::fromSince1970(cal->getTime(status) / 1000.0);
    }
    std::shared_ptr<TurnOnSchedule> make() {
        return std::make_shared<TurnOnSchedule>(TurnOnSchedule::Options{
            defaults, [this] { return calendar(); }, [] { return Date::now(); }, &workspace, &clock});
    }
    void startAt(const std::shared_ptr<TurnOnSchedule>& schedule) {
        schedule->start([this](const Occurrence& o) { armed.push_back(o); });
    }
    void setNow(Date date) { rt.virtualClock().setWall(date.secondsSince2001); }
    static ScheduleTime daily(int hour, int minute, std::set<int> days = everyDay) {
        return {platform::UUID::random(), std::move(days), hour, minute, true};
    }
};

TEST_F(TurnOnScheduleTest, StartsAcrossDaylightSavingChanges) {
    auto cal = calendar();
    struct Case {
        const char* name;
        Date day;
        int hour, minute;
        Date expected;
    };
    const Case cases[] = {
        {"02:30 on the day clocks jump to 03:00 starts at 03:00", at(2026, 3, 8, 0, 0), 2, 30, at(2026, 3, 8, 3, 0)},
        {"01:30 on the day it occurs twice starts at the first", at(2026, 11, 1, 0, 0), 1, 30,
         Date::fromSince1970(1793511000)},  // 2026-11-01T05:30:00Z, still daylight time
        {"an ordinary day", at(2026, 3, 7, 0, 0), 9, 15, at(2026, 3, 7, 9, 15)},
    };
    for (const auto& c : cases) {
        ScheduleTime time = daily(c.hour, c.minute);
        EXPECT_EQ(time.candidate(c.day, *cal), c.expected) << c.name;
    }
    EXPECT_EQ(daily(9, 0, {monday}).candidate(at(2026, 3, 8, 0, 0), *cal), std::nullopt) << "a Sunday";
}

TEST_F(TurnOnScheduleTest, TheDueWindowIsOpenAtTheMarkAndClosedAtNow) {
    auto cal = calendar();
    auto nine = daily(9, 0);
    Date start = at(2026, 3, 7, 9, 0);
    struct Case {
        const char* name;
        Date mark, now;
        bool due;
    };
    const Case cases[] = {
        {"a start exactly now is due", start.adding(-60), start, true},
        {"a start exactly at the mark is not", start, start.adding(60), false},
        {"mark 3 days old, start 11 h ago: due", start.adding(-3 * 86400), start.adding(11 * 3600), true},
        {"mark 3 days old, start 13 h ago: too old", start.adding(-3 * 86400), start.adding(13 * 3600), false},
    };
    for (const auto& c : cases) {
        auto due = TurnOnSchedule::latestDueStart({nine}, c.mark, c.now, *cal);
        EXPECT_EQ(due.has_value(), c.due) << c.name;
        if (due) {
            EXPECT_EQ(due->second, start) << c.name;
        }
    }
    EXPECT_EQ(TurnOnSchedule::latestDueStart({nine}, std::nullopt, start.adding(60), *cal), std::nullopt)
        << "no mark: nothing is due";
    ScheduleTime off = nine;
    off.isOn = false;
    ScheduleTime noDays = daily(9, 0, {});
    EXPECT_EQ(TurnOnSchedule::latestDueStart({off, noDays}, start.adding(-60), start, *cal), std::nullopt);
}

TEST_F(TurnOnScheduleTest, TheNextStartIsStrictlyAfterNowAndTiesGoToTheFirstTime) {
    auto cal = calendar();
    Date now = at(2026, 3, 7, 9, 0);  // a Saturday
    auto saturdayNine = daily(9, 0, {saturday});
    auto next = TurnOnSchedule::nextStart(now, {saturdayNine}, *cal);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->second, at(2026, 3, 14, 9, 0)) << "not now again; a week ahead";
    auto sundayMorning = daily(9, 0, {sunday});
    EXPECT_EQ(TurnOnSchedule::nextStart(at(2026, 3, 7, 9, 0), {sundayMorning}, *cal)->second, at(2026, 3, 8, 9, 0));
    auto first = daily(10, 0);
    auto second = daily(10, 0);
    auto tie = TurnOnSchedule::nextStart(now, {first, second}, *cal);
    EXPECT_EQ(tie->first.id, first.id);
    auto due = TurnOnSchedule::latestDueStart({first, second}, now, at(2026, 3, 7, 11, 0), *cal);
    EXPECT_EQ(due->first.id, first.id);
    EXPECT_EQ(TurnOnSchedule::nextStart(now, {}, *cal), std::nullopt);
}

TEST_F(TurnOnScheduleTest, SleepingThroughThreeStartsGivesOneTurnOnForTheLast) {
    setNow(at(2026, 3, 3, 8, 0));
    auto schedule = make();
    schedule->times = {daily(9, 0)};
    schedule->save();
    startAt(schedule);
    EXPECT_TRUE(armed.empty());
    // Asleep from 08:30 on the 3rd to 11:00 on the 5th: starts on the 3rd, 4th and 5th went by.
    rt.advance(1800);
    rt.sleep(at(2026, 3, 5, 11, 0).since(Date::now()));
    workspace.post(platform::workspace_notice::didWake);
    ASSERT_EQ(armed.size(), 1u);
    EXPECT_EQ(armed[0].start, at(2026, 3, 5, 9, 0));
    EXPECT_EQ(armed[0].end, armed[0].start);
    EXPECT_EQ(armed[0].windowID, schedule->times.get()[0].id);
    EXPECT_TRUE(log.contains("schedule: on for a start 7200 s ago"));
    EXPECT_EQ(schedule->lastChecked(), Date::now());
}

TEST_F(TurnOnScheduleTest, WakingThirteenHoursAfterTheLastStartArmsNothing) {
    setNow(at(2026, 3, 3, 8, 0));
    auto schedule = make();
    schedule->times = {daily(9, 0, {3})};  // Tuesdays
    schedule->save();
    startAt(schedule);
    rt.sleep(at(2026, 3, 3, 22, 0).since(Date::now()) + 3600);
    workspace.post(platform::workspace_notice::didWake);
    EXPECT_TRUE(armed.empty());
}

TEST_F(TurnOnScheduleTest, LaunchArmsARecentStartButTheFirstRunEverArmsNothing) {
    setNow(at(2026, 3, 7, 20, 0));
    auto schedule = make();
    schedule->times = {daily(9, 0)};
    startAt(schedule);  // no mark: the first check finds nothing due
    EXPECT_TRUE(armed.empty());
    EXPECT_EQ(schedule->lastChecked(), Date::now());

    schedule->save();
    schedule->setLastChecked(at(2026, 3, 4, 12, 0));  // 3 days old; the start at 09:00 was 11 h ago
    auto relaunched = make();
    startAt(relaunched);
    ASSERT_EQ(armed.size(), 1u);
    EXPECT_EQ(armed[0].key, relaunched->times.get()[0].id.uuidString() + "/2026-03-07");
}

TEST_F(TurnOnScheduleTest, AStartThreeTenthsOfASecondAwayIsPlannedOneSecondAheadAndThenFoundDue) {
    setNow(at(2026, 3, 7, 8, 59, 59).adding(0.7));
    auto schedule = make();
    schedule->times = {daily(9, 0)};
    schedule->save();
    startAt(schedule);
    ASSERT_TRUE(schedule->timerDeadline());
    EXPECT_DOUBLE_EQ(*schedule->timerDeadline(), Date::now().secondsSince2001 + 1.0);
    rt.advance(1.0);
    ASSERT_EQ(armed.size(), 1u);
    EXPECT_EQ(armed[0].start, at(2026, 3, 7, 9, 0));
    // The next timer aims at tomorrow's start.
    EXPECT_DOUBLE_EQ(*schedule->timerDeadline(), at(2026, 3, 8, 9, 0).secondsSince2001);
}

TEST_F(TurnOnScheduleTest, AClockSetAndAZoneChangeEachCheckAndPlanAgain) {
    setNow(at(2026, 3, 7, 8, 0));
    auto schedule = make();
    schedule->times = {daily(9, 0)};
    schedule->save();
    startAt(schedule);
    double newYork = *schedule->timerDeadline();
    zone = "Europe/Berlin";
    clock.post(platform::clock_notice::timeZoneDidChange);
    ASSERT_TRUE(schedule->timerDeadline());
    EXPECT_DOUBLE_EQ(*schedule->timerDeadline(), newYork + 86400 - 6 * 3600) << "09:00 in Berlin, tomorrow";
    zone = "America/New_York";
    rt.setWall(at(2026, 3, 7, 9, 30).secondsSince2001);
    clock.post(platform::clock_notice::systemClockDidChange);
    EXPECT_EQ(armed.size(), 1u);
}

TEST_F(TurnOnScheduleTest, AnEmptyScheduleOnlyMovesTheMark) {
    setNow(at(2026, 3, 7, 8, 0));
    auto schedule = make();
    startAt(schedule);
    EXPECT_EQ(schedule->timerDeadline(), std::nullopt);
    rt.advance(3600);
    schedule->check();
    EXPECT_EQ(schedule->lastChecked(), Date::now());
    EXPECT_TRUE(armed.empty());
}

TEST_F(TurnOnScheduleTest, EditsAreStoredAndReadBack) {
    setNow(at(2026, 3, 7, 8, 0));
    auto schedule = make();
    schedule->add({}, 9, 0);
    EXPECT_TRUE(schedule->times.get().empty());
    EXPECT_EQ(defaults->objectForKey(TurnOnSchedule::timesKey), std::nullopt) << "nothing stored";
    schedule->setOn(platform::UUID::random(), false);
    EXPECT_EQ(defaults->objectForKey(TurnOnSchedule::timesKey), std::nullopt);

    schedule->add({monday, saturday}, 7, 45);
    schedule->add({sunday}, 22, 5);
    schedule->setOn(schedule->times.get()[1].id, false);
    EXPECT_EQ(schedule->activeCount(), 1);
    EXPECT_EQ(schedule->lastChecked(), Date::now()) << "a save before start sets the mark";
    EXPECT_EQ(make()->times.get(), schedule->times.get());
    auto json = platform::parseJson(platform::stringFrom(*defaults->dataForKey(TurnOnSchedule::timesKey)));
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)[0]["id"], schedule->times.get()[0].id.uuidString());
    EXPECT_EQ((*json)[0]["weekdays"], platform::Json::parse("[2,7]"));
    EXPECT_EQ((*json)[1]["isOn"], false);
}

TEST_F(TurnOnScheduleTest, AnUnreadableListLoadsEmptyAndIsKeptAsideOnceBeforeTheFirstSave) {
    const char* stored =
        R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","weekdays":[2],"hour":9,"minute":0,"isOn":true},)"
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5A","weekdays":[2],"hour":"9","minute":0,"isOn":true}])";
    (void)defaults->setData(TurnOnSchedule::timesKey, platform::dataFrom(stored));
    auto schedule = make();
    EXPECT_TRUE(schedule->times.get().empty()) << "one bad element: the whole list";
    EXPECT_EQ(defaults->objectForKey(TurnOnSchedule::keptAsideKey), std::nullopt) << "nothing written yet";
    schedule->add({monday}, 9, 0);
    EXPECT_EQ(defaults->dataForKey(TurnOnSchedule::keptAsideKey), platform::dataFrom(stored));
    EXPECT_TRUE(log.contains("schedule: the stored times couldn't be read; kept aside as schedule.times.unreadable"));
    schedule->add({sunday}, 9, 0);
    EXPECT_EQ(defaults->dataForKey(TurnOnSchedule::keptAsideKey), platform::dataFrom(stored)) << "kept once";
    EXPECT_EQ(make()->times.get().size(), 2u);
}

}  // namespace
}  // namespace vestagon
