#include <gtest/gtest.h>

#include "platform/ui/Inspector.h"
#include "platform/ui/Layout.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewGraph.h"
#include "tests/support/VirtualTime.h"

using namespace platform::ui;

namespace {

class LayoutTest : public testsupport::VirtualTimeTest {
protected:
    /// Renders `view` offered `size` and answers the frame of the node with that accessibility label.
    Rect frameOf(const View& view, ProposedSize size, const std::string& label) {
        ViewGraph graph([view] { return view; });
        graph.setProposedSize(size);
        Inspector ui(graph);
        const Node* n = ui.byAccessibilityLabel(label);
        EXPECT_NE(n, nullptr) << label;
        return n ? n->frame : Rect{};
    }
};

View box(const char* label, double w, double h) { return Rectangle().frame(w, h).accessibilityLabel(label); }

TEST_F(LayoutTest, StacksShareSpaceBySpacingAlignmentAndSpacers) {
    // A row 200 wide: fixed 20, spacer, fixed 30, with 10 between; as high as its highest child.
    View row = HStack(10, {box("a", 20, 20), Spacer(), box("b", 30, 10)});
    EXPECT_EQ(frameOf(row, {200, 40}, "a"), (Rect{0, 0, 20, 20}));
    EXPECT_EQ(frameOf(row, {200, 40}, "b"), (Rect{170, 5, 30, 10}));

    View column = VStack(HAlign::leading, 4, {box("a", 20, 20), box("b", 40, 10)}).padding(EdgeInsets{1, 2, 3, 4});
    EXPECT_EQ(frameOf(column, {}, "a"), (Rect{2, 1, 20, 20}));
    EXPECT_EQ(frameOf(column, {}, "b"), (Rect{2, 25, 40, 10}));

    View trailing = VStack(HAlign::trailing, 0, {box("a", 20, 20), box("b", 40, 10)});
    EXPECT_EQ(frameOf(trailing, {}, "a").x, 20);

    // Two flexible shapes in a row split it evenly.
    View halves = HStack(0, {Rectangle().accessibilityLabel("l"), Rectangle().accessibilityLabel("r")});
    EXPECT_EQ(frameOf(halves, {100, 10}, "r"), (Rect{50, 0, 50, 10}));
}

TEST_F(LayoutTest, FlexibleFramesClampWhatTheyAreOffered) {
    View flexible = VStack(
        0, {Rectangle().frame({.minHeight = 64, .maxHeight = 300}).accessibilityLabel("card"), box("fixed", 10, 100)});
    // Tight: the card gives up height down to its minimum; ample: it stops at its maximum.
    EXPECT_EQ(frameOf(flexible, {100, 150}, "card").height, 64);
    EXPECT_EQ(frameOf(flexible, {100, 250}, "card").height, 150);
    EXPECT_EQ(frameOf(flexible, {100, 1000}, "card").height, 300);

    View wide = Text("Go").frame({.maxWidth = infinity, .alignment = Alignment::leading}).accessibilityLabel("w");
    EXPECT_EQ(frameOf(wide, {300, 50}, "w").width, 300);
    EXPECT_EQ(frameOf(wide, {}, "w").width, 2 * 13 * 0.55);
}

TEST_F(LayoutTest, PriorityGoesFirstAndWrappingTextsKeepTheirLines) {
    // Texts wrap at the width offered and keep every line; the prioritised card takes what is left.
    std::string longText(60, 'x');
    for (int i = 5; i < 60; i += 6) longText[static_cast<std::size_t>(i)] = ' ';
    View page = VStack(HAlign::leading, 0,
                       {Text(longText).font(Font::system(10)).accessibilityLabel("text"),
                        Rectangle()
                            .frame({.maxWidth = infinity, .minHeight = 20, .maxHeight = 500})
                            .layoutPriority(1)
                            .accessibilityLabel("card"),
                        Spacer(16)});
    Rect text = frameOf(page, {100, 200}, "text");
    Rect card = frameOf(page, {100, 200}, "card");
    EXPECT_GT(text.height, 12.5 * 2);  // more than two lines: wrapped
    EXPECT_DOUBLE_EQ(card.height, 200 - text.height - 16);
}

TEST_F(LayoutTest, BackgroundsTakeTheSizeOfWhatTheyDecorate) {
    View v = box("content", 50, 20).padding(5).background(Rectangle().accessibilityLabel("bg"));
    EXPECT_EQ(frameOf(v, {300, 300}, "bg"), (Rect{0, 0, 60, 30}));
}

TEST_F(LayoutTest, AspectFillCoversItsFrameAndIsClipped) {
    // A 2:1 picture in a 100 × 100 frame is drawn 200 wide, centred.
    View photo = Rectangle()
                     .frame(100, 100)
                     .overlay(
                         Image(Bitmap::filled(40, 20, 0x808080)).resizable().scaledToFill().accessibilityLabel("img"))
                     .clipShape(Shape{Shape::Kind::roundedRectangle, 8});
    EXPECT_EQ(frameOf(photo, {}, "img"), (Rect{-50, 0, 200, 100}));
}

TEST_F(LayoutTest, GeometryReaderBuildsForTheSizeItGets) {
    View v = GeometryReader([](Size s) { return Text(std::to_string(static_cast<int>(s.width))); });
    ViewGraph graph([v] { return v; });
    graph.setProposedSize({240, 100});
    Inspector ui(graph);
    EXPECT_TRUE(ui.hasText("240"));
}

TEST_F(LayoutTest, AdaptiveGridFitsAsManyColumnsAsTheWidthAllows) {
    std::vector<View> tiles;
    for (int i = 0; i < 5; ++i) tiles.push_back(box(("t" + std::to_string(i)).c_str(), 10, 30));
    View grid = LazyVGrid({GridItem::adaptive(150, infinity, 16, Alignment::topLeading)}, tiles, HAlign::leading, 16);
    // 500 wide: three columns of (500 − 32) / 3 = 156.
    EXPECT_EQ(frameOf(grid, {500, {}}, "t2").x, 2 * (156 + 16));
    EXPECT_EQ(frameOf(grid, {500, {}}, "t3"), (Rect{0, 46, 10, 30}));
}

}  // namespace

namespace {

TEST_F(LayoutTest, ViewThatFitsShowsTheFirstVariantWhoseHeightFits) {
    // Variants 60, 40 and 30 high: offered 50 the second is shown, offered 20 the last; only the shown one
    // is looked at.
    View fits = ViewThatFits({box("tall", 10, 60), box("mid", 10, 40), box("short", 10, 30)});
    struct Case {
        double height;
        const char* shown;
    } cases[] = {{100, "tall"}, {60, "tall"}, {50, "mid"}, {35, "short"}, {20, "short"}};
    for (const auto& c : cases) {
        ViewGraph graph([fits] { return fits; });
        graph.setProposedSize({80, c.height});
        Inspector ui(graph);
        for (const char* label : {"tall", "mid", "short"})
            EXPECT_EQ(ui.byAccessibilityLabel(label) != nullptr, std::string(label) == c.shown)
                << c.height << " " << label;
    }
    // Offered no height, the first is its ideal.
    EXPECT_EQ(frameOf(fits, {80, std::nullopt}, "tall"), (Rect{0, 0, 10, 60}));
}

}  // namespace
