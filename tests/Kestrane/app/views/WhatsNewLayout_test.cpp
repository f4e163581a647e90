// What's New as a tree: heading and height by sheet, which cards carry a button and where it leads, Return
// pressing Done, and the sheet recorded when the view comes on screen.
#include <gtest/gtest.h>

#include "Kestrane/app/views/WhatsNewLayout.h"
#include "platform/ui/Inspector.h"
#include "tests/support/VirtualTime.h"

namespace vestagon {
namespace {

using namespace platform::ui;

class WhatsNewLayoutTest : public testsupport::VirtualTimeTest {
protected:
    std::vector<WhatsNew::Place> went;
    int closes = 0;
    std::vector<WhatsNew::Sheet> marked;

    View view(const WhatsNew::Sheet& sheet) {
        return View(WhatsNewView{.sheet = sheet,
                                 .go = [this](WhatsNew::Place p) { went.push_back(p); },
                                 .close = [this] { ++closes; },
                                 .markShown = [this](const WhatsNew::Sheet& s) { marked.push_back(s); }});
    }
};

TEST_F(WhatsNewLayoutTest, OneNewFeatureIs328HighAndShowingItMarksItSeen) {
    auto sheet = *WhatsNew::dueSheet("1.5", {"1.5", {}}, {DripFeature::backstop}, true);
    ViewGraph graph{[&] { return view(sheet); }};
    Inspector ui{graph};
    EXPECT_TRUE(ui.hasText("New in Vestagon"));
    EXPECT_EQ(graph.root().frame.size(), (Size{460, 328}));
    rt.runUntilIdle();
    EXPECT_EQ(marked, std::vector<WhatsNew::Sheet>{sheet});
    EXPECT_TRUE(ui.byAccessibilityLabel("Open this setting: If Vestagon is silenced"));
    EXPECT_TRUE(ui.press("Open this setting"));
    EXPECT_EQ(went, std::vector<WhatsNew::Place>{WhatsNew::Place::silenced});
    EXPECT_TRUE(ui.pressShortcut("return"));
    EXPECT_EQ(closes, 1);
}

TEST_F(WhatsNewLayoutTest, FiveItemsScrollIn680AndOnlyCardsWithAPlaceAndATitleHaveAButton) {
    auto sheet = *WhatsNew::versionSheet("1.5", {}, true);
    ViewGraph graph{[&] { return view(sheet); }};
    Inspector ui{graph};
    EXPECT_TRUE(ui.hasText("What's new in Vestagon 1.5"));
    EXPECT_EQ(graph.root().frame.size(), (Size{460, 680}));
    EXPECT_EQ(WhatsNewView::height(2), 456);
    EXPECT_TRUE(ui.button("Set a schedule"));
    EXPECT_TRUE(ui.byAccessibilityLabel("Set a schedule: A schedule that turns Vestagon on"));
    EXPECT_TRUE(ui.press("Open the unlock log"));
    EXPECT_EQ(went, std::vector<WhatsNew::Place>{WhatsNew::Place::unlockLog});
    EXPECT_FALSE(ui.button("A stricter quit check")) << "a card without a place has no button";
}

TEST_F(WhatsNewLayoutTest, CardsWithoutAPlaceOrATitleHaveNoButton) {
    WhatsNew::Sheet sheet{WhatsNew::Sheet::Kind::version, "1.2", {}};
    sheet.items.push_back({"a", "Place only", "x", std::nullopt, false, WhatsNew::Place::alarm, std::nullopt});
    sheet.items.push_back({"b", "Title only", "y", std::nullopt, false, std::nullopt, std::string("Go")});
    ViewGraph graph{[&] { return view(sheet); }};
    Inspector ui{graph};
    EXPECT_FALSE(ui.button("Go"));
    EXPECT_TRUE(ui.button("Done"));
}

}  // namespace
}  // namespace vestagon
