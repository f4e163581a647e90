// The advanced window's root: the sidebar's state, every way the pane changes, and the single way out to
// the simple view.
#include <gtest/gtest.h>

#include "Kestrane/views/advanced/AdvancedWindowView.h"
#include "platform/runtime/VirtualRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewGraph.h"

namespace {

using namespace platform::ui;
using vestagon::AdvancedWindowView;
using vestagon::DripFeature;
using vestagon::FeatureSet;
using vestagon::MainPane;
using vestagon::WatchTarget;

TEST(AdvancedWindowSidebarTest, WatchedCountFollowsTheFeatures) {
    auto target = [](WatchTarget::Kind kind) {
        WatchTarget t;
        t.kind = kind;
        return t;
    };
    const std::vector<WatchTarget> targets{target(WatchTarget::Kind::file), target(WatchTarget::Kind::app),
                                           target(WatchTarget::Kind::tripwire)};
    struct Case {
        std::set<DripFeature> on;
        std::optional<int> count;
    };
    const Case cases[] = {{{DripFeature::watched, DripFeature::tripwires}, 3},
                          {{DripFeature::watched}, 2},
                          {{DripFeature::tripwires}, 1},
                          {{DripFeature::backstop}, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(vestagon::enabledWatchCount(targets, FeatureSet{c.on}), c.count);
    EXPECT_EQ(vestagon::enabledWatchCount({}, FeatureSet{{DripFeature::watched}}), std::nullopt);
}

TEST(AdvancedWindowSidebarTest, VersionLine) {
    EXPECT_EQ(vestagon::versionLine(" 1.5 "), "Vestagon 1.5");
    EXPECT_EQ(vestagon::versionLine("  "), "Vestagon");
    EXPECT_EQ(vestagon::versionLine(std::nullopt), "Vestagon");
}

/// A pane with view state of its own: how often it was tapped since it was built.
struct CountingPane {
    static constexpr StateKey<int> kTaps{"taps"};
    std::string name;
    std::vector<std::pair<std::string, std::function<void()>>> buttons;
    View body(ViewContext& ctx) const {
        auto taps = ctx.state(kTaps, 0);
        std::vector<View> rows{Text(name + " " + std::to_string(taps.get())),
                               Button("tap " + name, [taps] { taps.set(taps.get() + 1); })};
        for (const auto& [title, action] : buttons) rows.push_back(Button(title, action));
        return VStack(rows);
    }
};

class AdvancedWindowViewTest : public ::testing::Test {
protected:
    platform::VirtualRuntime rt;
    platform::NoticeCenter notices;
    MainPane first = MainPane::dashboard;
    std::optional<std::string> place;
    std::optional<std::string> mode;
    int unconfirmed = 0;
    int simpleCalls = 0;
    std::optional<std::optional<platform::UUID>> seenFocus;
    platform::UUID unlockID = platform::UUID::random();
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void open() {
        graph = std::make_unique<ViewGraph>([this] {
            AdvancedWindowView::Panes panes;
            panes.dashboard = [this](AdvancedWindowView::Show show, AdvancedWindowView::ShowUnlock showUnlock) {
                return View(CountingPane{"dashboard",
                                         {{"show devices", [show] { show(MainPane::devices); }},
                                          {"show unlock", [showUnlock, id = unlockID] { showUnlock(id); }},
                                          {"show unlocks", [showUnlock] { showUnlock(std::nullopt); }}}});
            };
            panes.unlocks = [this](Binding<std::optional<platform::UUID>> focus, std::function<void()> leave) {
                seenFocus = focus.get();
                return View(CountingPane{"unlocks", {{"leave", leave}}});
            };
            panes.devices = [] { return View(CountingPane{"devices", {}}); };
            panes.home = [this] {
                // The settings list's own switch: it writes the mode and posts, leaving the window to the root.
                return View(CountingPane{"home", {{"Simple", [this] {
                                                       mode = "simple";
                                                       notices.post(vestagon::viewModeChangedNotice);
                                                   }}}});
            };
            return AdvancedWindowView{{.email = [] { return std::optional<std::string>("ann@example.com"); },
                                       .unconfirmed = [this] { return unconfirmed; },
                                       .requestedPlace = [this] { return place; },
                                       .storedViewMode = [this] { return mode; },
                                       .notices = &notices},
                                      panes,
                                      first,
                                      [this] { ++simpleCalls; }};
        });
        ui = std::make_unique<Inspector>(*graph);
        ui->root();
        rt.runUntilIdle();
    }
    void requestPane(std::any pane) {
        platform::UserInfo info;
        if (pane.has_value()) info["pane"] = pane;
        notices.post(vestagon::mainPaneRequestedNotice, info);
        rt.runUntilIdle();
    }
};

TEST_F(AdvancedWindowViewTest, PaneRequestsValidUnknownOrWithoutAPane) {
    first = MainPane::unlocks;
    open();
    EXPECT_TRUE(ui->hasText("unlocks 0"));
    struct Case {
        const char* name;
        std::any pane;
        const char* shown;
    };
    const Case cases[] = {{"devices", std::string("devices"), "devices 0"},
                          {"no pane", std::any(), "devices 0"},
                          {"unknown", std::string("kitchen"), "devices 0"},
                          {"not text", 3, "devices 0"},
                          {"dashboard", std::string("dashboard"), "dashboard 0"}};
    for (const auto& c : cases) {
        requestPane(c.pane);
        EXPECT_TRUE(ui->hasText(c.shown)) << c.name;
    }
}

TEST_F(AdvancedWindowViewTest, APendingWhatsNewPlaceOpensTheSettingsEvenForTheUnlocks) {
    first = MainPane::unlocks;
    place = "alerts";
    open();
    EXPECT_TRUE(ui->hasText("home 0"));
    EXPECT_TRUE(ui->button("Use the simple view"));

    // A later request shows the settings again; a change to none does nothing.
    EXPECT_TRUE(ui->press("Dashboard"));
    place.reset();
    graph->setNeedsRender();
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText("dashboard 0"));
    place = "capture";
    graph->setNeedsRender();
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText("home 0"));
}

TEST_F(AdvancedWindowViewTest, DashboardLinksTheUnlocksWayBackAndAFreshPane) {
    open();
    EXPECT_TRUE(ui->press("tap dashboard"));
    EXPECT_TRUE(ui->hasText("dashboard 1"));
    EXPECT_TRUE(ui->press("show unlock"));
    EXPECT_TRUE(ui->hasText("unlocks 0"));
    EXPECT_EQ(seenFocus, std::optional<std::optional<platform::UUID>>(unlockID));
    EXPECT_TRUE(ui->press("leave"));
    EXPECT_TRUE(ui->hasText("dashboard 0")) << "a pane chosen again starts afresh";
    EXPECT_EQ(ui->root().navigationTitle(), std::optional<std::string>("Dashboard"));
    EXPECT_TRUE(ui->press("show devices"));
    EXPECT_TRUE(ui->hasText("devices 0"));
    EXPECT_EQ(ui->root().navigationTitle(), std::optional<std::string>("Devices"))
        << "the window is titled by its pane";
    EXPECT_TRUE(ui->press("Unlocks"));
    EXPECT_EQ(seenFocus, std::optional<std::optional<platform::UUID>>(unlockID)) << "leave keeps the focus";
}

TEST_F(AdvancedWindowViewTest, TheSimpleViewIsAskedForOnce) {
    first = MainPane::settings;
    open();
    EXPECT_TRUE(ui->press("Use the simple view"));
    EXPECT_TRUE(ui->press("Use the simple view"));
    EXPECT_EQ(simpleCalls, 1);
    // The resulting notice, read a turn later, asks nothing more.
    mode = "simple";
    notices.post(vestagon::viewModeChangedNotice);
    rt.runUntilIdle();
    EXPECT_EQ(simpleCalls, 1);
}

TEST_F(AdvancedWindowViewTest, TheSettingsPaneLeavesScrollingToTheHomePage) {
    first = MainPane::settings;
    open();
    // The home page scrolls on its own; a scroll view of the pane around it showed a second scroll bar.
    std::function<bool(const Node&, bool)> homeInsideScroll = [&](const Node& n, bool inScroll) {
        inScroll = inScroll || n.kind == NodeKind::scroll;
        if (n.kind == NodeKind::text && n.as<TextData>().text == "home 0") return inScroll;
        for (const auto& c : n.children)
            if (homeInsideScroll(*c, inScroll)) return true;
        return false;
    };
    ASSERT_TRUE(ui->hasText("home 0"));
    EXPECT_FALSE(homeInsideScroll(ui->root(), false));
}

TEST_F(AdvancedWindowViewTest, AModeNoticeLeavesOnlyForSimple) {
    first = MainPane::settings;
    open();
    for (std::optional<std::string> stored :
         {std::optional<std::string>(), std::optional<std::string>("advanced"), std::optional<std::string>("Simple")}) {
        mode = stored;
        notices.post(vestagon::viewModeChangedNotice);
        rt.runUntilIdle();
    }
    EXPECT_EQ(simpleCalls, 0);
    // The embedded settings list's switch writes "simple" and posts: the root leaves once.
    EXPECT_TRUE(ui->press("Simple"));
    rt.runUntilIdle();
    EXPECT_EQ(simpleCalls, 1);
    notices.post(vestagon::viewModeChangedNotice);
    rt.runUntilIdle();
    EXPECT_EQ(simpleCalls, 1);
}

TEST_F(AdvancedWindowViewTest, TheSidebarShowsTheBadgeAndItsSwitchLeaves) {
    unconfirmed = 2;
    open();
    EXPECT_TRUE(ui->byAccessibilityLabel("Unlocks, 2 unconfirmed unlocks"));
    EXPECT_TRUE(ui->hasText("ann@example.com"));
    EXPECT_TRUE(ui->press("Simple"));
    EXPECT_EQ(simpleCalls, 1);
}

}  // namespace
