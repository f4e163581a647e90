// The sidebar: the account header's initial, the rows' badge, count and spoken labels, the selection and
// the simple/advanced switch.
#include <gtest/gtest.h>

#include "Kestrane/views/advanced/SidebarLayout.h"
#include "platform/runtime/VirtualRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewGraph.h"
#include "shared/Theme.h"

namespace {

using namespace platform::ui;
using vestagon::MainPane;
using vestagon::SidebarLayout;

TEST(SidebarInitialTest, FirstLetterUpperCased) {
    struct Case {
        std::optional<std::string> email;
        const char* initial;
    };
    const Case cases[] = {{std::nullopt, "?"},
                          {"1234@example.com", "E"},
                          {"42-_!x@y.z", "X"},
                          {"ßig@example.com", "SS"},
                          {"élise@example.com", "É"},
                          {"123@456", "?"},
                          {"", "?"}};
    for (const auto& c : cases) EXPECT_EQ(vestagon::avatarInitial(c.email), c.initial) << c.email.value_or("(none)");
}

class SidebarLayoutTest : public ::testing::Test {
protected:
    platform::VirtualRuntime rt;
    SidebarLayout::State state{.version = "Vestagon 1.5"};
    std::vector<std::string> calls;
    ViewGraph graph{[this] {
        return SidebarLayout{state,
                             {[this](MainPane p) { calls.push_back(std::string(vestagon::text(p))); },
                              [this] { calls.push_back("simple"); }}};
    }};
    Inspector ui{graph};
    void render() { graph.setNeedsRender(); }
    bool selected(std::string_view label) {
        const Node* n = ui.byAccessibilityLabel(label);
        return n && (n->semantics.traits & traitSelected);
    }
};

TEST_F(SidebarLayoutTest, SignedOutHeaderStillChoosesTheAccount) {
    EXPECT_TRUE(ui.hasText("?"));
    EXPECT_EQ(ui.colorOf("Not signed in"), vestagon::Theme::inkSoft);
    EXPECT_TRUE(ui.hasText("Vestagon 1.5"));
    EXPECT_TRUE(ui.press("Not signed in"));
    state.email = "ann@example.com";
    render();
    EXPECT_EQ(ui.colorOf("ann@example.com"), vestagon::Theme::ink);
    EXPECT_TRUE(ui.hasText("A"));
    EXPECT_EQ(calls, std::vector<std::string>{"account"});
}

TEST_F(SidebarLayoutTest, BadgesCountsAndSpokenLabels) {
    state.unconfirmed = 0;
    state.watchedCount = 0;
    render();
    EXPECT_TRUE(ui.byAccessibilityLabel("Unlocks")) << "no badge at 0";
    EXPECT_TRUE(ui.byAccessibilityLabel("Watched, 0")) << "a present 0 is shown";
    EXPECT_TRUE(ui.byAccessibilityLabel("Devices"));

    state.unconfirmed = 1;
    state.watchedCount.reset();
    state.devicesCount = 3;
    render();
    EXPECT_TRUE(ui.byAccessibilityLabel("Unlocks, 1 unconfirmed unlock"));
    EXPECT_TRUE(ui.byAccessibilityLabel("Watched"));
    EXPECT_TRUE(ui.byAccessibilityLabel("Devices, 3"));
    EXPECT_EQ(ui.colorOf("1"), Color::white) << "the badge of an unselected row";

    state.selected = MainPane::unlocks;
    render();
    EXPECT_TRUE(selected("Unlocks, 1 unconfirmed unlock"));
    EXPECT_FALSE(selected("Dashboard"));
    EXPECT_EQ(ui.colorOf("1"), vestagon::Theme::accent) << "the badge of the selected row";
    EXPECT_EQ(ui.colorOf("Unlocks"), Color::white);
    EXPECT_EQ(ui.colorOf("Dashboard"), vestagon::Theme::ink);

    for (const char* row : {"Dashboard", "Watched", "Devices, 3", "Account", "Settings"}) EXPECT_TRUE(ui.press(row));
    EXPECT_EQ(calls, (std::vector<std::string>{"dashboard", "watched", "devices", "account", "settings"}));
}

TEST_F(SidebarLayoutTest, AdvancedIsInertAndSimpleAsksOnce) {
    EXPECT_TRUE(ui.press("Advanced"));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(ui.press("Simple"));
    EXPECT_EQ(calls, std::vector<std::string>{"simple"});
}

}  // namespace
