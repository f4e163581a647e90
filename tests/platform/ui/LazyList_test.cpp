#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/Inspector.h"
#include "platform/ui/LazyStack.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewGraph.h"
#include "tests/support/VirtualTime.h"

using namespace platform;
using namespace platform::ui;

namespace {

class LazyListTest : public testsupport::VirtualTimeTest {};

/// A 40-point row that counts the times its body is built.
struct CountedRow {
    int index = 0;
    std::vector<int>* built = nullptr;
    View body() const {
        built->push_back(index);
        return Text("row " + std::to_string(index)).frame({.height = 40});
    }
};

std::vector<View> rows(int count, std::vector<int>& built) {
    std::vector<View> out;
    for (int i = 0; i < count; ++i) out.push_back(View(CountedRow{i, &built}).id(std::to_string(i)));
    return out;
}

int highest(const std::vector<int>& built) {
    return built.empty() ? -1 : *std::max_element(built.begin(), built.end());
}

TEST_F(LazyListTest, BuildsOnlyTheRowsNearTheVisiblePartAndMoreAsItScrolls) {
    std::vector<int> built;
    ViewGraph graph([&] { return ScrollView(LazyVStack(HAlign::leading, 0, rows(1000, built))); });
    graph.setProposedSize(ProposedSize::of({300, 400}));
    Inspector ui(graph);

    // 400 points show 10 rows; a visible height past the edge makes 20.
    EXPECT_TRUE(ui.hasText("row 0"));
    EXPECT_TRUE(ui.hasText("row 19"));
    EXPECT_FALSE(ui.hasText("row 21"));
    EXPECT_LE(highest(built), 21);
    // The rows not built still take their height: the content is as tall as all of them.
    const Node& root = graph.root();
    EXPECT_DOUBLE_EQ(root.children[0]->frame.height, 40'000);

    // Scrolled a little: nothing new is needed yet. Scrolled to row 500: the rows around it, not those between.
    built.clear();
    graph.setScrollOffset("", 40);
    EXPECT_FALSE(graph.needsRender());
    graph.setScrollOffset("", 20'000);
    ASSERT_TRUE(graph.needsRender());
    EXPECT_TRUE(ui.hasText("row 500"));
    EXPECT_TRUE(ui.hasText("row 490"));
    EXPECT_FALSE(ui.hasText("row 19"));
    EXPECT_FALSE(ui.hasText("row 200"));
    for (int i : built) EXPECT_GE(i, 480) << "row " << i << " was built far from the visible part";
}

TEST_F(LazyListTest, GridsAndNestedStacksBuildTheVisibleRowsOnly) {
    std::vector<int> built;
    // Day groups of 24 rows, as the unlock list is drawn.
    ViewGraph graph([&] {
        std::vector<View> groups;
        for (int g = 0; g < 40; ++g) {
            std::vector<View> items;
            for (int i = 0; i < 24; ++i) items.push_back(View(CountedRow{g * 24 + i, &built}).id(std::to_string(i)));
            groups.push_back(LazyVStack(HAlign::leading, 0, std::move(items)).id("day" + std::to_string(g)));
        }
        return ScrollView(LazyVStack(HAlign::leading, 0, std::move(groups)));
    });
    graph.setProposedSize(ProposedSize::of({300, 400}));
    Inspector ui(graph);
    EXPECT_TRUE(ui.hasText("row 0"));
    EXPECT_TRUE(ui.hasText("row 15"));
    EXPECT_FALSE(ui.hasText("row 30"));
    EXPECT_LE(highest(built), 30) << "the nested rows are built past the visible part";

    std::vector<int> tiles;
    ViewGraph grid([&] {
        return ScrollView(
            LazyVGrid({GridItem::flexible(), GridItem::flexible()}, rows(500, tiles), HAlign::leading, 0));
    });
    grid.setProposedSize(ProposedSize::of({300, 400}));
    Inspector gridUI(grid);
    EXPECT_TRUE(gridUI.hasText("row 39"));
    EXPECT_FALSE(gridUI.hasText("row 60"));
    EXPECT_LE(highest(tiles), 60);
}

/// Every node of a tree.
std::size_t nodesIn(const Node& n) {
    std::size_t count = 1;
    for (const auto& c : n.children) count += nodesIn(*c);
    return count;
}

TEST_F(LazyListTest, TilesFarFromViewCostNothingEachAndKeepTheirColumns) {
    std::vector<int> built;
    ViewGraph graph([&] {
        return ScrollView(
            LazyVGrid({GridItem::flexible(), GridItem::flexible(), GridItem::flexible()}, rows(3000, built)));
    });
    graph.setProposedSize(ProposedSize::of({300, 400}));
    Inspector ui(graph);
    ASSERT_TRUE(ui.hasText("row 0"));
    const std::size_t nearTheTop = nodesIn(graph.root());
    EXPECT_LT(nearTheTop, 500u) << "a node for each tile far from view";
    const Rect lastColumn = ui.text("row 2")->frame;
    const double rowHeight = ui.text("row 3")->frame.y - ui.text("row 0")->frame.y;

    // Half-way down the tiles built are the ones there, each in its column and at its row's height.
    graph.setScrollOffset("", rowHeight * 700);
    ASSERT_TRUE(graph.needsRender());
    const Node* far = ui.text("row 2102");
    ASSERT_NE(far, nullptr);
    EXPECT_DOUBLE_EQ(far->frame.midX(), lastColumn.midX());
    EXPECT_NEAR(far->frame.y - lastColumn.y, rowHeight * 700, 1);
    EXPECT_FALSE(ui.hasText("row 1000"));
    EXPECT_LT(nodesIn(graph.root()), 2 * nearTheTop);
}

TEST_F(LazyListTest, ChildrenMadeByPlaceAreMadeOnlyNearTheVisiblePart) {
    // The builder itself runs only for the rows built: thousands of rows cost what the visible ones cost.
    std::vector<std::size_t> made;
    auto row = [&made](std::size_t i) {
        made.push_back(i);
        return View(Text("row " + std::to_string(i)).frame({.height = 40})).id("r" + std::to_string(i));
    };
    ViewGraph stack([&] { return ScrollView(LazyVStack(HAlign::leading, 0, 10'000, row)); });
    stack.setProposedSize(ProposedSize::of({300, 400}));
    Inspector ui(stack);
    EXPECT_TRUE(ui.hasText("row 19"));
    EXPECT_FALSE(ui.hasText("row 21"));
    EXPECT_DOUBLE_EQ(stack.root().children[0]->frame.height, 400'000);
    EXPECT_LE(*std::max_element(made.begin(), made.end()), 21u);
    EXPECT_LT(made.size(), 100u) << "rows made far from view";

    made.clear();
    stack.setScrollOffset("", 200'000);
    ASSERT_TRUE(stack.needsRender());
    EXPECT_TRUE(ui.hasText("row 5000"));
    EXPECT_FALSE(ui.hasText("row 19"));
    for (std::size_t i : made) EXPECT_GE(i, 4980u) << "row " << i << " was made far from the visible part";

    // A grid by place: the same, by whole rows of its columns.
    made.clear();
    ViewGraph grid([&] {
        return ScrollView(LazyVGrid({GridItem::flexible(), GridItem::flexible()}, 10'000, row, HAlign::leading, 0));
    });
    grid.setProposedSize(ProposedSize::of({300, 400}));
    Inspector gridUI(grid);
    EXPECT_TRUE(gridUI.hasText("row 39"));
    EXPECT_FALSE(gridUI.hasText("row 60"));
    EXPECT_DOUBLE_EQ(grid.root().children[0]->frame.height, 200'000);
    EXPECT_LE(*std::max_element(made.begin(), made.end()), 60u);
    const Rect second = gridUI.text("row 1")->frame;
    grid.setScrollOffset("", 100'000);
    ASSERT_TRUE(grid.needsRender());
    const Node* far = gridUI.text("row 5001");
    ASSERT_NE(far, nullptr);
    EXPECT_DOUBLE_EQ(far->frame.midX(), second.midX());
    EXPECT_NEAR(far->frame.y - second.y, 100'000, 1);
}

TEST_F(LazyListTest, OutsideAScrollViewEveryRowIsBuilt) {
    std::vector<int> built;
    ViewGraph graph([&] { return LazyVStack(HAlign::leading, 0, rows(100, built)); });
    graph.setProposedSize(ProposedSize::of({300, 400}));
    Inspector ui(graph);
    EXPECT_TRUE(ui.hasText("row 99"));
}

}  // namespace
