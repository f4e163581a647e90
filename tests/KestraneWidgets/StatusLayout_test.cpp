// The status layout's trees in the four families: the status block's lines, the wording, the small and
// medium variants, the unlock list and its remainder, and the links of the tap and the buttons.
#include "KestraneWidgets/StatusLayout.h"

#include <gtest/gtest.h>

#include "platform/ui/Layout.h"
#include "shared/ShortDateTime.h"
#include "shared/TextLocale.h"
#include "shared/Theme.h"
#include "tests/KestraneWidgets/WidgetTestSupport.h"
#include "tests/support/VirtualTime.h"

using namespace vestagon;
using platform::Date;
using platform::widgets::WidgetFamily;
using widgettest::Drawn;
using widgettest::utc;

namespace {

constexpr WidgetFamily small = WidgetFamily::systemSmall, medium = WidgetFamily::systemMedium,
                       large = WidgetFamily::systemLarge, extraLarge = WidgetFamily::systemExtraLarge;
constexpr WidgetFamily families[] = {small, medium, large, extraLarge};

class StatusLayoutTest : public testsupport::VirtualTimeTest {
protected:
    ScopedTextLocale pin{"en_GB", "Europe/Berlin"};
    // 14 May 2026, 15:00 in Berlin.
    Date now = utc(2026, 5, 14, 13);

    StatusLayout layout(WidgetFamily family, bool on, int count = 0, int dates = 0,
                        std::optional<Date> since = std::nullopt) {
        WidgetStatus s;
        s.isOn = on;
        s.since = since;
        s.othersCount = count;
        for (int i = 0; i < dates; ++i) s.recent.push_back(Date{now.secondsSince2001 - 3600.0 * (i + 1)});
        return StatusLayout{family, s, now, false};
    }
};

TEST_F(StatusLayoutTest, TheSinceLineSaysTheTimeAloneTodayAndTheDayBeforeThat) {
    struct Case {
        const char* name;
        std::optional<Date> since;
        std::optional<std::string> line;
    } cases[] = {
        {"earlier today", utc(2026, 5, 14, 7, 41), "since 09:41"},
        {"yesterday", utc(2026, 5, 13, 7, 41), "since yesterday, 09:41"},
        {"two days back", utc(2026, 5, 12, 7, 41), "since " + shortDateTime(utc(2026, 5, 12, 7, 41))},
        {"no since date", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        for (auto family : families) {
            Drawn d(layout(family, true, 0, 0, c.since));
            auto line = d->textContaining("since ");
            EXPECT_EQ(line ? std::optional(line->as<platform::ui::TextData>().text) : std::nullopt, c.line)
                << c.name << " " << platform::widgets::familyName(family);
            EXPECT_FALSE(d->textContaining("today")) << c.name;
        }
    EXPECT_NE(shortDateTime(utc(2026, 5, 12, 7, 41)).find("12"), std::string::npos);
}

TEST_F(StatusLayoutTest, ClickToTurnOnShowsOnlyOnTheSmallWidgetWhileOff) {
    for (auto family : families)
        for (bool on : {false, true}) {
            Drawn d(layout(family, on, 0, 0, now));
            EXPECT_EQ(d->hasText("Click to turn on"), family == small && !on)
                << platform::widgets::familyName(family) << on;
            EXPECT_TRUE(d->hasText(on ? "On" : "Off"));
        }
}

TEST_F(StatusLayoutTest, TheCountLineShowsWhereTheFamilyAndStateAllowIt) {
    struct Case {
        WidgetFamily family;
        bool on;
        bool countLine;
    } cases[] = {{small, false, true}, {small, true, true}, {medium, false, true},      {medium, true, false},
                 {large, false, true}, {large, true, true}, {extraLarge, false, false}, {extraLarge, true, false}};
    for (const auto& c : cases) {
        Drawn d(layout(c.family, c.on, 3, 3));
        EXPECT_EQ(d->hasText("3 unconfirmed unlocks"), c.countLine) << platform::widgets::familyName(c.family) << c.on;
    }
    Drawn none(layout(small, false, 0));
    EXPECT_FALSE(none->textContaining("unconfirmed"));
}

TEST_F(StatusLayoutTest, CountAndDayWords) {
    struct Count {
        int count;
        std::optional<std::string> words;
    } counts[] = {{0, std::nullopt}, {1, "1 unconfirmed unlock"}, {12, "12 unconfirmed unlocks"}};
    for (const auto& c : counts) EXPECT_EQ(layout(small, true, c.count).unconfirmedWords(), c.words) << c.count;

    auto l = layout(large, true);
    struct Day {
        Date date;
        std::string words;
    } days[] = {
        {utc(2026, 5, 14, 6, 5), "today, 08:05"},
        {utc(2026, 5, 13, 21, 59), "yesterday, 23:59"},
        {utc(2026, 5, 12, 22, 0), "yesterday, 00:00"},
        {utc(2026, 5, 12, 21, 59), shortDateTime(utc(2026, 5, 12, 21, 59))},
        {utc(2026, 5, 15, 9, 0), shortDateTime(utc(2026, 5, 15, 9, 0))},
    };
    for (const auto& d : days) EXPECT_EQ(l.dayWords(d.date), d.words);
}

TEST_F(StatusLayoutTest, TheSmallWidgetFallsBackToShorterVariantsAsItsHeightShrinks) {
    auto l = layout(small, true, 2, 2, utc(2026, 5, 14, 7));
    // Each variant's own height at the small widget's content width.
    platform::ui::ApproximateTextMeasurer measurer;
    std::vector<double> heights;
    for (const auto& variant : l.small()) {
        platform::ui::ViewGraph g([variant] { return variant; });
        g.setProposedSize({138, std::nullopt});
        heights.push_back(g.root().frame.height);
    }
    ASSERT_GT(heights[0], heights[1]);
    ASSERT_GT(heights[1], heights[2]);
    struct Case {
        double height;
        bool fullSentence, shortSentence, sinceLine;
    } cases[] = {{heights[0], true, false, true},
                 {(heights[0] + heights[1]) / 2, false, true, true},
                 {(heights[1] + heights[2]) / 2, false, true, false},
                 {heights[2] / 2, false, true, false}};
    for (const auto& c : cases) {
        Drawn d(l, platform::widgets::WidgetRenderingMode::fullColor, c.height);
        EXPECT_EQ(d->hasText("Anyone who unlocks this computer is photographed."), c.fullSentence) << c.height;
        EXPECT_EQ(d->hasText("Unlocks are photographed."), c.shortSentence) << c.height;
        EXPECT_EQ(d->hasText("since 09:00"), c.sinceLine) << c.height;
        EXPECT_TRUE(d->hasText("2 unconfirmed unlocks"));
    }
}

TEST_F(StatusLayoutTest, TheMediumWidgetsColumnsWhileOnAndOff) {
    Drawn on(layout(medium, true, 3, 3, utc(2026, 5, 14, 7)));
    for (auto t : {"On", "since 09:00", "Anyone who unlocks this computer is photographed.", "3", "unconfirmed unlocks",
                   "last today, 14:00"})
        EXPECT_TRUE(on->hasText(t)) << t;
    EXPECT_TRUE(on->button("Turn off"));
    EXPECT_FALSE(on->button("Open"));

    Drawn onNoDates(layout(medium, true, 0, 0));
    EXPECT_FALSE(onNoDates->textContaining("last "));
    EXPECT_TRUE(onNoDates->hasText("0"));
    EXPECT_TRUE(onNoDates->button("Turn off"));

    Drawn off(layout(medium, false, 3, 3));
    EXPECT_TRUE(off->hasText("3 unconfirmed unlocks"));
    EXPECT_FALSE(off->textContaining("photographed"));
    EXPECT_FALSE(off->hasText("Click to turn on"));
    EXPECT_TRUE(off->button("Turn on"));
    EXPECT_TRUE(off->button("Open"));
    // The trailing column is 128 wide.
    const auto* column = off->button("Turn on");
    EXPECT_DOUBLE_EQ(column->frame.width, 128);
}

TEST_F(StatusLayoutTest, TheUnlockListShowsTheNewestAndHowManyMore) {
    struct Case {
        WidgetFamily family;
        int count, dates;
        std::size_t rows;
        std::optional<std::string> remainder;
    } cases[] = {
        {large, 12, 8, 4, "and 8 more in the app"},
        {extraLarge, 12, 8, 8, "and 4 more in the app"},
        {large, 3, 3, 3, std::nullopt},
        {extraLarge, 3, 3, 3, std::nullopt},
        {large, 1, 1, 1, std::nullopt},
        {large, 2, 5, 4, std::nullopt},
        {extraLarge, 2, 5, 5, std::nullopt},
    };
    for (const auto& c : cases) {
        Drawn d(layout(c.family, true, c.count, c.dates));
        std::size_t shown = 0;
        for (const auto& t : d->texts())
            if (t.rfind("today, ", 0) == 0 || t.rfind("yesterday, ", 0) == 0) ++shown;
        EXPECT_EQ(shown, c.rows) << c.count << "/" << c.dates;
        auto more = d->textContaining(" more in the app");
        EXPECT_EQ(more ? std::optional(more->as<platform::ui::TextData>().text) : std::nullopt, c.remainder)
            << c.count << "/" << c.dates;
        EXPECT_FALSE(d->textContaining("-")) << "no negative number";
    }
    Drawn one(layout(extraLarge, true, 1, 1));
    EXPECT_TRUE(one->hasText("unconfirmed unlock"));
}

TEST_F(StatusLayoutTest, OnlyTheLargeFamilySaysThereAreNoUnlocks) {
    for (auto family : families)
        for (bool on : {false, true}) {
            Drawn d(layout(family, on));
            EXPECT_EQ(d->hasText("No unlocks by anyone else."), family == large)
                << platform::widgets::familyName(family);
        }
}

TEST_F(StatusLayoutTest, ExtraLargeWithNoUnlocksShowsAPlainZeroAndNoList) {
    Drawn d(layout(extraLarge, true, 0, 0));
    const auto* zero = d->text("0");
    ASSERT_TRUE(zero);
    EXPECT_EQ(d->colorOf("0"), Theme::ink);
    EXPECT_FALSE(platform::widgets::isWidgetAccentable(*zero));
    EXPECT_TRUE(d->hasText("unconfirmed unlocks"));
    // Only the vertical divider between the columns: no line across the trailing column.
    int horizontal = 0, vertical = 0;
    d->find([&](const platform::ui::Node& n) {
        if (n.kind == platform::ui::NodeKind::shape &&
            n.as<platform::ui::ShapeData>().shape.kind == platform::ui::Shape::Kind::rectangle) {
            if (n.frame.height == 1) ++horizontal;
            if (n.frame.width == 1) ++vertical;
        }
        return false;
    });
    EXPECT_EQ(horizontal, 0);
    EXPECT_EQ(vertical, 1);
}

TEST_F(StatusLayoutTest, TheSentenceByStyleAndFilming) {
    struct Case {
        NoteStyle style;
        bool video;
        const char* text;
    } cases[] = {{NoteStyle::short_, false, "Unlocks are photographed."},
                 {NoteStyle::short_, true, "Unlocks are photographed and filmed."},
                 {NoteStyle::full, false, "Anyone who unlocks this computer is photographed."},
                 {NoteStyle::full, true, "Anyone who unlocks this computer is photographed and filmed."}};
    for (const auto& c : cases) {
        auto l = layout(large, true);
        l.video = c.video;
        platform::ui::ViewGraph g([&] { return l.photographedNote(c.style); });
        EXPECT_EQ(g.root().joinedText(), c.text);
    }
    // The large footer carries the full sentence only while on.
    auto filmed = layout(large, true);
    filmed.video = true;
    Drawn on(filmed);
    EXPECT_TRUE(on->hasText("Anyone who unlocks this computer is photographed and filmed."));
    Drawn off(layout(large, false));
    EXPECT_FALSE(off->textContaining("photographed"));
}

TEST_F(StatusLayoutTest, TheTapAndTheButtonsOpenTheirLinks) {
    struct Case {
        WidgetFamily family;
        bool on;
        std::string tap;
        std::vector<std::pair<const char*, const char*>> buttons;
    } cases[] = {
        {small, false, "vestagon://turn-on", {}},
        {small, true, "vestagon://open", {}},
        {medium, false, "vestagon://open", {{"Turn on", "vestagon://turn-on"}, {"Open", "vestagon://open"}}},
        {medium, true, "vestagon://open", {{"Turn off", "vestagon://turn-off"}}},
        {large, false, "vestagon://open", {{"Turn on", "vestagon://turn-on"}, {"Open", "vestagon://open"}}},
        {large, true, "vestagon://open", {{"Turn off", "vestagon://turn-off"}, {"Open", "vestagon://open"}}},
        {extraLarge, true, "vestagon://open", {{"Turn off", "vestagon://turn-off"}, {"Open", "vestagon://open"}}},
    };
    for (const auto& c : cases) {
        Drawn d(layout(c.family, c.on));
        const auto* tap = d->find([](const platform::ui::Node& n) { return n.kind == platform::ui::NodeKind::tap; });
        ASSERT_TRUE(tap);
        EXPECT_EQ(platform::widgets::widgetURLOf(*tap), c.tap);
        EXPECT_TRUE(d->tap(tap));
        for (const auto& [title, url] : c.buttons) EXPECT_TRUE(d->press(title)) << title;
        std::vector<std::string> expected{c.tap};
        for (const auto& b : c.buttons) expected.push_back(b.second);
        EXPECT_EQ(d.opened, expected) << platform::widgets::familyName(c.family) << c.on;
        EXPECT_FALSE(d->button(c.on ? "Turn on" : "Turn off"));
    }
}

TEST_F(StatusLayoutTest, TheEntryAtMidnightTurnsTodayIntoYesterday) {
    auto before = layout(large, true, 2, 0, utc(2026, 5, 14, 7));
    before.status.recent = {utc(2026, 5, 14, 8), utc(2026, 5, 13, 8)};
    auto atMidnight = before;
    atMidnight.now = utc(2026, 5, 14, 22);  // 00:00 on the 15th in Berlin
    Drawn d1(before), d2(atMidnight);
    EXPECT_TRUE(d1->hasText("since 09:00"));
    EXPECT_TRUE(d1->hasText("today, 10:00"));
    EXPECT_TRUE(d1->hasText("yesterday, 10:00"));
    EXPECT_TRUE(d2->hasText("since yesterday, 09:00"));
    EXPECT_TRUE(d2->hasText("yesterday, 10:00"));
    EXPECT_TRUE(d2->hasText(shortDateTime(utc(2026, 5, 13, 8))));
}

}  // namespace
