// The schedule page: the wording of weekday sets and of rows in the user's locale (daylight-saving days
// included), the layout's list and new-time card, and the page's actions behind the owner rule.
#include <gtest/gtest.h>

#include "Kestrane/views/extras/ScheduleSettingsView.h"
#include "shared/TextLocale.h"
#include "shared/Theme.h"
#include "tests/Kestrane/views/owner/OwnerProofTest.h"

namespace {

using namespace platform::ui;
using vestagon::ScheduleRow;
using vestagon::ScheduleSettingsLayout;
using vestagon::ScheduleSettingsView;
using vestagon::ScheduleTime;
using vestagon::ScopedTextLocale;
using vestagon::Theme;
using vestagon::TurnOnSchedule;

// 2026-03-08 12:00 in New York: the day the clocks skip from 02:00 to 03:00.
const platform::Date springForward = platform::Date::fromSince1970(1772985600);
const platform::Date summerDay = platform::Date::fromSince1970(1780329600);

TEST(ScheduleDaysWordsTest, NamesSetsMondayFirst) {
    struct Case {
        std::set<int> days;
        const char* words;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7}, "Every day"},
        {{2, 3, 4, 5, 6}, "Weekdays"},
        {{1, 7}, "Weekends"},
        {{2, 3, 4, 5, 6, 7}, "Mon, Tue, Wed, Thu, Fri and Sat"},
        {{1, 2}, "Mon and Sun"},
        {{4}, "Wed"},
        {{2, 4, 6}, "Mon, Wed and Fri"},
        {{}, ""},
        {{0, 4, 8}, "Wed"},
    };
    for (const auto& c : cases) EXPECT_EQ(vestagon::scheduleDaysWords(c.days), c.words) << c.words;
}

class ScheduleTest : public ownertest::OwnerProofTest {
protected:
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "schedule-defaults.json");
    std::shared_ptr<TurnOnSchedule> schedule = std::make_shared<TurnOnSchedule>(
        TurnOnSchedule::Options{defaults, nullptr, [this] { return today; }, nullptr, nullptr});
    platform::Date today = summerDay;
    ScopedTextLocale pin{"en_US", "America/New_York"};
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    bool installed = true;

    ScheduleSettingsView view() {
        return {schedule, store, [this] { return today; }, installed};
    }
    void open(bool armed) {
        start(false, false, armed);
        graph = std::make_unique<ViewGraph>([this] { return view(); });
        ui = std::make_unique<Inspector>(*graph);
        ui->root();
        settle();
    }
    void press(std::string_view title) {
        ASSERT_TRUE(ui->press(title)) << title;
        settle();
    }
    int rules() {
        int n = 0;
        ui->root().visit([&n](const Node& node) {
            n += node.kind == NodeKind::shape && node.frame.height == 1;
            return true;
        });
        return n;
    }
    double addFill() {
        const Node* capsule = ui->find([](const Node& n) {
            return n.kind == NodeKind::shape && n.as<ShapeData>().shape.kind == Shape::Kind::capsule &&
                   n.as<ShapeData>().fill == ShapeStyle(Theme::accent);
        });
        return capsule ? ui->opacityAround(*capsule) : -1;
    }
};

TEST_F(ScheduleTest, RowsReadInTheLocalesShortTimeAndSkippedTimesMoveToTheFirstAfterTheGap) {
    struct Case {
        const char* locale;
        platform::Date day;
        int hour, minute;
        std::set<int> days;
        const char* line;
    };
    const Case cases[] = {
        {"en_US", summerDay, 7, 5, {1, 7}, "Weekends at 7:05\u202fAM"},
        {"en_GB", summerDay, 7, 5, {1, 7}, "Weekends at 07:05"},
        {"en_US", springForward, 2, 30, {1}, "Sun at 3:00\u202fAM"},
        {"en_US", summerDay, 18, 15, {2, 4, 6}, "Mon, Wed and Fri at 6:15\u202fPM"},
    };
    for (const auto& c : cases) {
        ScopedTextLocale here(c.locale, "America/New_York");
        today = c.day;
        ScheduleTime time{platform::UUID::random(), c.days, c.hour, c.minute, true};
        EXPECT_EQ(view().row(time).line, c.line) << c.locale << " " << c.line;
        EXPECT_EQ(time.hour, c.hour) << "the stored time stays";
    }
}

TEST_F(ScheduleTest, TheListShowsNoTimesYetOrRowsWithRulesBetween) {
    open(false);
    EXPECT_TRUE(ui->hasText("No times yet."));
    EXPECT_EQ(rules(), 0);
    EXPECT_TRUE(ui->hasText("ADD A TIME"));
    schedule->add({2}, 8, 0);
    settle();
    EXPECT_FALSE(ui->hasText("No times yet."));
    EXPECT_EQ(rules(), 0);
    schedule->add({3}, 8, 0);
    schedule->add({4}, 8, 0);
    settle();
    EXPECT_EQ(rules(), 2);
    EXPECT_TRUE(ui->toggle("Wed at 8:00\u202fAM"));
    EXPECT_EQ(ui->colorOf("Wed at 8:00\u202fAM"), Theme::ink);
    schedule->setOn(schedule->times.get()[2].id, false);
    settle();
    EXPECT_EQ(ui->colorOf("Wed at 8:00\u202fAM"), Theme::inkSoft);
}

TEST_F(ScheduleTest, TheFootnoteAsksToKeepStartAtLoginOnOnlyInACopyThatCanStartAtLogin) {
    const std::string keepOn = "keep Start Vestagon at login on";
    installed = true;
    open(false);
    ASSERT_NE(ui->textContaining(keepOn), nullptr);
    EXPECT_EQ(ui->textContaining("asleep")->as<TextData>().text, ScheduleSettingsLayout::footnote(true));

    installed = false;
    graph->setNeedsRender();
    settle();
    EXPECT_EQ(ui->textContaining(keepOn), nullptr);
    const Node* note = ui->textContaining("asleep");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->as<TextData>().text,
              "If your computer is asleep at that time, Vestagon turns on as it wakes. A schedule runs only while "
              "Vestagon is open, and this copy doesn't start at login: only a copy installed under /usr/, /opt/ or "
              "~/.local/ does.");
}

TEST_F(ScheduleTest, TheDayButtonsRunMondayToSundayWithLettersAndFullNames) {
    open(false);
    std::vector<std::pair<std::string, std::string>> buttons;
    std::vector<bool> selected;
    ui->root().visit([&](const Node& n) {
        if (n.kind == NodeKind::button && n.semantics.accessibilityLabel &&
            n.semantics.accessibilityLabel->ends_with("day")) {
            buttons.emplace_back(*n.semantics.accessibilityLabel, n.joinedText());
            selected.push_back(n.semantics.traits & traitSelected);
        }
        return true;
    });
    EXPECT_EQ(buttons, (std::vector<std::pair<std::string, std::string>>{{"Monday", "M"},
                                                                         {"Tuesday", "T"},
                                                                         {"Wednesday", "W"},
                                                                         {"Thursday", "T"},
                                                                         {"Friday", "F"},
                                                                         {"Saturday", "S"},
                                                                         {"Sunday", "S"}}));
    EXPECT_EQ(selected, (std::vector<bool>{true, true, true, true, true, false, false})) << "Monday to Friday";
}

TEST_F(ScheduleTest, AddWithoutADayShowsTheProblemAndTwoAddsStoreTwoEqualTimes) {
    open(false);
    EXPECT_DOUBLE_EQ(addFill(), 1.0);
    for (const char* day : {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"}) press(day);
    EXPECT_DOUBLE_EQ(addFill(), 0.4);
    EXPECT_EQ(ui->colorOf("Add"), Theme::raised);
    press("Add");
    EXPECT_TRUE(ui->hasText(ScheduleSettingsView::noDayProblem));
    EXPECT_EQ(ui->colorOf(ScheduleSettingsView::noDayProblem), Theme::danger);
    EXPECT_TRUE(schedule->times.get().empty());
    press("Sunday");
    EXPECT_FALSE(ui->hasText(ScheduleSettingsView::noDayProblem));
    press("Saturday");

    press("Add");
    press("Add");
    ASSERT_EQ(schedule->times.get().size(), 2u);
    for (const auto& t : schedule->times.get()) {
        EXPECT_EQ(t.weekdays, (std::set<int>{1, 7}));
        EXPECT_EQ(std::pair(t.hour, t.minute), std::pair(9, 0));
        EXPECT_TRUE(t.isOn);
    }
    int rows = 0;
    for (const auto& text : ui->texts()) rows += text == "Weekends at 9:00\u202fAM";
    EXPECT_EQ(rows, 2);

    // The picker's time is the one added.
    ASSERT_TRUE(ui->setDate("", vestagon::todayAtClockTime(21, 45, today)));
    press("Add");
    EXPECT_EQ(std::pair(schedule->times.get().back().hour, schedule->times.get().back().minute), std::pair(21, 45));
}

TEST_F(ScheduleTest, ReturnInTheTimeFieldAddsItsTimeAsAddDoes) {
    open(false);
    ASSERT_TRUE(ui->setDate("", vestagon::todayAtClockTime(21, 45, today)));
    settle();
    const Node* picker = ui->find([](const Node& n) { return n.kind == NodeKind::datePicker; });
    // Return in the field runs the submit action its environment gives it, as in a text field.
    ASSERT_TRUE(picker && picker->env->onSubmit);
    picker->env->onSubmit();
    settle();
    ASSERT_EQ(schedule->times.get().size(), 1u);
    EXPECT_EQ(std::pair(schedule->times.get()[0].hour, schedule->times.get()[0].minute), std::pair(21, 45));
}

TEST_F(ScheduleTest, WhileTheGuardIsOnOnlySwitchingOffAndRemovingAsk) {
    schedule->add({2}, 8, 0);
    schedule->setOn(schedule->times.get()[0].id, false);
    open(true);
    const char* line = "Mon at 8:00\u202fAM";

    ASSERT_TRUE(ui->flip(line));
    settle();
    EXPECT_TRUE(schedule->times.get()[0].isOn) << "on at once";
    EXPECT_FALSE(ui->hasSheet());
    press("Add");
    EXPECT_EQ(schedule->times.get().size(), 2u) << "adding never asks";
    EXPECT_FALSE(ui->hasSheet());

    ASSERT_TRUE(ui->flip(line));
    settle();
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_TRUE(ui->sheet().hasText(ScheduleSettingsView::changeSubtitle));
    EXPECT_TRUE(schedule->times.get()[0].isOn);
    EXPECT_EQ(ui->isOn(line), true);
    Inspector sheet = ui->sheet();
    enter(sheet, "", "123456");
    EXPECT_FALSE(schedule->times.get()[0].isOn);

    const platform::UUID first = schedule->times.get()[0].id;
    ASSERT_TRUE(ui->press("Remove"));
    settle();
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_TRUE(ui->sheet().pressShortcut("escape"));
    settle();
    EXPECT_EQ(schedule->times.get().size(), 2u) << "abandoned: nothing removed";
    ASSERT_TRUE(ui->press("Remove"));
    settle();
    Inspector again = ui->sheet();
    enter(again, "", "123456");
    ASSERT_EQ(schedule->times.get().size(), 1u);
    EXPECT_NE(schedule->times.get()[0].id, first);
    EXPECT_EQ(TurnOnSchedule({defaults, nullptr, nullptr, nullptr, nullptr}).times.get().size(), 1u) << "saved";
}

TEST_F(ScheduleTest, WhileTheGuardIsOffSwitchingOffAndRemovingHappenAtOnce) {
    schedule->add({2}, 8, 0);
    open(false);
    ASSERT_TRUE(ui->flip("Mon at 8:00\u202fAM"));
    settle();
    EXPECT_FALSE(schedule->times.get()[0].isOn);
    press("Remove");
    EXPECT_TRUE(schedule->times.get().empty());
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_TRUE(ui->hasText("No times yet."));
}

}  // namespace
