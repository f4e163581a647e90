// The detail of one recorded unlock: lines present exactly when filled, the date's font, the clip area and
// the place with its map link.
#include <gtest/gtest.h>

#include <limits>

#include "Kestrane/views/advanced/EventDetailLayout.h"
#include "platform/runtime/VirtualRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewGraph.h"
#include "shared/TextLocale.h"
#include "shared/Theme.h"

namespace {

using namespace platform::ui;
using vestagon::EventDetailLayout;
using vestagon::Theme;

const platform::Date noon = platform::Date::fromSince1970(1780329600);

class EventDetailLayoutTest : public ::testing::Test {
protected:
    platform::VirtualRuntime rt;
    vestagon::ScopedTextLocale pin{"en_US", "America/New_York"};
    EventDetailLayout::State state{.date = noon};
    std::vector<std::string> calls;
    ViewGraph graph{[this] {
        return EventDetailLayout{state, [this] { calls.push_back("wasMe"); }, [this] { calls.push_back("close"); },
                                 Text("the clip")};
    }};
    Inspector ui{graph};

    void show() { graph.setNeedsRender(); }
};

TEST_F(EventDetailLayoutTest, EachLineShowsExactlyWhenFilled) {
    const std::string date = vestagon::detailDate(noon);
    EXPECT_NE(date.find("2026"), std::string::npos);
    EXPECT_NE(date.find(":00"), std::string::npos) << "the time is given to the second";
    EXPECT_TRUE(ui.hasText(date));
    for (const char* line : {"'Tax.pdf'", "Opened 3 times", "Also opened Mail", "Saved to your web vault"})
        EXPECT_FALSE(ui.hasText(line)) << line;
    EXPECT_FALSE(ui.textContaining("Near"));
    EXPECT_FALSE(ui.hasText("Location attached"));

    state.opened = "'Tax.pdf'";
    state.openedTimes = "Opened 3 times";
    state.alsoOpened = "Also opened Mail";
    state.vaultLine = "Saved to your web vault";
    state.location = vestagon::UnlockLocation{.lat = 52.5, .lon = 13.4, .accuracy = 20, .place = "Berlin"};
    show();
    const std::vector<std::string> texts = ui.texts();
    const std::vector<std::string> order{"'Tax.pdf'",
                                         date,
                                         "Opened 3 times",
                                         "Also opened Mail",
                                         "Near Berlin",
                                         "See it on a map",
                                         "Saved to your web vault"};
    auto at = texts.begin();
    for (const auto& line : order) {
        at = std::find(at, texts.end(), line);
        ASSERT_NE(at, texts.end()) << line << " missing or out of order";
    }
    EXPECT_EQ(ui.colorOf("Opened 3 times"), Theme::danger);
    EXPECT_EQ(ui.colorOf("Saved to your web vault"), Theme::inkSoft);
}

TEST_F(EventDetailLayoutTest, TheDateIsTheHeadlineOnlyWithoutAnOpenedLine) {
    const std::string date = vestagon::detailDate(noon);
    EXPECT_EQ(ui.fontOf(date), Font(Theme::bodySemiBoldFont));
    state.opened = "'Tax.pdf'";
    show();
    EXPECT_EQ(ui.fontOf(date), Font(Theme::subheadFont));
    EXPECT_EQ(ui.fontOf("'Tax.pdf'"), Font(Theme::bodySemiBoldFont));
}

TEST_F(EventDetailLayoutTest, TheClipShowsOnlyWhenAskedAndIsLabelledByWhatSetItOff) {
    EXPECT_FALSE(ui.hasText("the clip")) << "a given clip stays hidden without showsClip";
    state.showsClip = true;
    show();
    EXPECT_TRUE(ui.hasText("the clip"));
    EXPECT_TRUE(ui.byAccessibilityLabel(EventDetailLayout::unlockClipLabel));
    state.isOpening = true;
    show();
    EXPECT_TRUE(ui.byAccessibilityLabel(EventDetailLayout::openingClipLabel));
    EXPECT_FALSE(ui.byAccessibilityLabel(EventDetailLayout::unlockClipLabel));
}

TEST_F(EventDetailLayoutTest, ThePlaceAndItsMapLink) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        vestagon::UnlockLocation location;
        const char* line;
        bool link;
    };
    const Case cases[] = {
        {"named place", {.lat = 52.5, .lon = 13.4, .place = "Berlin"}, "Near Berlin", true},
        {"no place name", {.lat = 52.5, .lon = 13.4, .place = std::nullopt}, "Location attached", true},
        {"coordinates no numbers", {.lat = nan, .lon = 13.4, .place = "Berlin"}, "Near Berlin", false},
        {"infinite longitude",
         {.lat = 1, .lon = std::numeric_limits<double>::infinity(), .place = std::nullopt},
         "Location attached",
         false},
    };
    for (const auto& c : cases) {
        state.location = c.location;
        show();
        EXPECT_TRUE(ui.hasText(c.line)) << c.name;
        EXPECT_EQ(ui.hasText("See it on a map"), c.link) << c.name;
    }
}

TEST_F(EventDetailLayoutTest, TheProblemLiesOverThePhotoOrInItsPlace) {
    state.problem = "Dark.";
    show();
    EXPECT_EQ(ui.colorOf("Dark."), Theme::ink) << "no photo: the sentence in its place";
    state.image = Bitmap::filled(4, 3, 0x202020);
    show();
    EXPECT_EQ(ui.colorOf("Dark."), Color::white) << "over the photo, on a band";
}

TEST_F(EventDetailLayoutTest, TheButtonsRunTheirActions) {
    EXPECT_TRUE(ui.press("That was me"));
    EXPECT_TRUE(ui.press("Close"));
    EXPECT_EQ(calls, (std::vector<std::string>{"wasMe", "close"}));
}

}  // namespace
