// The Unlocks pane's detail facts: a fixed order whatever was filled, each row on its own condition.
#include <gtest/gtest.h>

#include <limits>

#include "Kestrane/views/advanced/UnlocksPaneLayout.h"
#include "platform/runtime/VirtualRuntime.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewGraph.h"
#include "shared/TextLocale.h"
#include "shared/Theme.h"

namespace {

using namespace platform::ui;
using vestagon::GroupItem;
using vestagon::Theme;
using vestagon::UnlockEntry;
using vestagon::UnlocksPaneLayout;
using Layout = UnlocksPaneLayout;

const platform::Date noon = platform::Date::fromSince1970(1780329600);

std::vector<std::string> ids(const std::vector<GroupItem>& facts) {
    std::vector<std::string> out;
    for (const auto& f : facts) out.push_back(f.id);
    return out;
}

TEST(DetailFactsTest, FixedOrderEachRowOnItsOwnCondition) {
    UnlocksPaneLayout::Detail empty;
    EXPECT_TRUE(vestagon::detailFacts(empty).empty());

    // Filled in reverse order of display: the rows still come in their fixed order.
    UnlocksPaneLayout::Detail all;
    all.vaultState = "Saved";
    all.emailLine = "Sent";
    all.wrongTries = "2 wrong PINs";
    all.event.location = vestagon::UnlockLocation{.lat = 1, .lon = 2, .accuracy = 5, .place = std::nullopt};
    all.event.alsoOpened = "Mail";
    all.openedName = "'Tax.pdf'";
    all.event.openedTimes = "Opened 2 times";
    all.event.showsClip = true;
    const auto facts = vestagon::detailFacts(all);
    EXPECT_EQ(ids(facts), (std::vector<std::string>{"video", "opened", "also", "where", "tries", "email", "vault"}));
    EXPECT_EQ(facts[0], (GroupItem{.id = "video",
                                   .symbol = "video",
                                   .title = "5-second video",
                                   .sub = "Recorded after the photo",
                                   .value = ""}));
    EXPECT_EQ(
        facts[1],
        (GroupItem{
            .id = "opened", .symbol = "doc.text", .title = "Opened", .sub = "Opened 2 times", .value = "'Tax.pdf'"}));
    EXPECT_EQ(facts[3].value, "Location attached");
    for (const auto& f : facts) {
        EXPECT_EQ(f.tone, std::nullopt) << f.id;
        EXPECT_FALSE(f.opens) << f.id;
    }

    struct Case {
        const char* name;
        void (*fill)(UnlocksPaneLayout::Detail&);
        std::string id;
        std::string title;
        std::optional<std::string> sub;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"clip with sound",
         [](auto& d) {
             d.event.showsClip = true;
             d.clipHasSound = true;
         },
         "video", "5-second video", "Recorded after the photo, with sound", ""},
        {"opened afterwards",
         [](auto& d) {
             d.openedName = "Mail";
             d.thenOpened = true;
         },
         "opened", "Then opened", std::nullopt, "Mail"},
        {"named place",
         [](auto& d) {
             d.event.location = vestagon::UnlockLocation{.lat = 0, .lon = 0, .accuracy = 0, .place = "Berlin"};
         },
         "where", "Where", std::nullopt, "Near Berlin"},
        {"the other fields make no row",
         [](auto& d) {
             d.thenOpened = true;
             d.hasPhoto = true;
             d.canOpenVault = true;
         },
         "", "", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        UnlocksPaneLayout::Detail d;
        c.fill(d);
        const auto got = vestagon::detailFacts(d);
        if (c.id.empty()) {
            EXPECT_TRUE(got.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0].id, c.id) << c.name;
        EXPECT_EQ(got[0].title, c.title) << c.name;
        EXPECT_EQ(got[0].sub, c.sub) << c.name;
        EXPECT_EQ(got[0].value, c.value) << c.name;
    }
}

platform::UUID idOf(std::uint8_t n) {
    platform::UUID::Bytes bytes{};
    bytes[15] = n;
    return platform::UUID(bytes);
}

class UnlocksPaneLayoutTest : public ::testing::Test {
protected:
    platform::VirtualRuntime rt;
    vestagon::ScopedTextLocale pin{"en_US", "America/New_York"};
    Layout::State state{.now = noon};
    std::vector<std::string> calls;
    ViewGraph graph{[this] {
        Layout::Actions actions{.select = [this](const platform::UUID& id) { calls.push_back(id.uuidString()); },
                                .wasMe = [this] { calls.push_back("wasMe"); },
                                .openVault = [this] { calls.push_back("vault"); },
                                .deleteAll = [this] { calls.push_back("deleteAll"); },
                                .clearNotices = [this] { calls.push_back("clear"); }};
        return Layout{state, actions, Text("the clip")};
    }};
    Inspector ui{graph};

    void show() { graph.setNeedsRender(); }
    UnlockEntry entry(std::uint8_t n) { return {.id = idOf(n), .date = noon, .wrongPINs = n}; }
    /// The spoken labels of the cells shown, and of those marked selected.
    std::pair<std::vector<std::string>, std::vector<std::string>> cells() {
        std::vector<std::string> all, selected;
        ui.root().visit([&](const Node& n) {
            if (n.kind == NodeKind::button && n.semantics.accessibilityLabel &&
                n.semantics.accessibilityLabel->find(". ") != std::string::npos) {
                all.push_back(*n.semantics.accessibilityLabel);
                if (n.semantics.traits & traitSelected) selected.push_back(*n.semantics.accessibilityLabel);
            }
            return true;
        });
        return {all, selected};
    }
};

TEST_F(UnlocksPaneLayoutTest, EmptyEntriesShowTheMessageAndDrawNoGroups) {
    state.groups = {{.title = "Today", .ids = {idOf(1)}}};
    show();
    EXPECT_TRUE(ui.hasText(Layout::emptyTitle));
    EXPECT_TRUE(ui.hasText(Layout::emptyText));
    EXPECT_FALSE(ui.button("Delete all"));
    EXPECT_FALSE(ui.hasText("Today")) << "groups are not drawn without entries";
    EXPECT_TRUE(ui.hasText(Layout::placeholder));
    EXPECT_FALSE(ui.hasText("Your other devices"));
    EXPECT_FALSE(ui.hasText("UNLOCK LOG"));

    // Entries without groups: the button, and neither message nor cells.
    state.entries = {entry(1)};
    state.groups = {};
    show();
    EXPECT_TRUE(ui.press("Delete all"));
    EXPECT_FALSE(ui.hasText(Layout::emptyTitle));
    EXPECT_TRUE(cells().first.empty());
    EXPECT_EQ(calls, std::vector<std::string>{"deleteAll"});
}

TEST_F(UnlocksPaneLayoutTest, CellsFollowTheGroupsAndTheSelection) {
    state.entries = {entry(1), entry(2)};
    // One id in two groups, and an id without an entry.
    state.groups = {{.title = "Today", .ids = {idOf(1), idOf(9)}, .day = noon},
                    {.title = "Yesterday", .ids = {idOf(2), idOf(1)}, .day = noon.adding(-86400)}};
    state.selectedID = idOf(1);
    show();
    const std::string one = state.entries[0].spokenSummary(), two = state.entries[1].spokenSummary();
    auto [all, selected] = cells();
    EXPECT_EQ(all, (std::vector<std::string>{one, two, one}));
    EXPECT_EQ(selected, (std::vector<std::string>{one, one}));
    EXPECT_EQ(ui.colorOf("1 wrong PIN"), Color::white.opacity(0.8));
    EXPECT_EQ(ui.colorOf("2 wrong PINs"), Theme::inkSoft);

    state.selectedID = idOf(9);
    show();
    EXPECT_TRUE(cells().second.empty()) << "an id no cell shows selects nothing";
    EXPECT_TRUE(ui.press(two));
    EXPECT_EQ(calls, std::vector<std::string>{idOf(2).uuidString()});
}

TEST_F(UnlocksPaneLayoutTest, TheCellNoteTakesTheFirstThatApplies) {
    struct Case {
        const char* name;
        UnlockEntry entry;
        std::optional<std::string> note;
    };
    const Case cases[] = {
        {"opened first",
         {.id = idOf(1), .date = noon, .wrongPINs = 1, .problem = "Dark.", .opened = "'Tax.pdf'", .videos = 1},
         "'Tax.pdf'"},
        {"wrong tries",
         {.id = idOf(1), .date = noon, .wrongAnswers = 2, .problem = "Dark.", .videos = 1},
         "2 wrong answers"},
        {"video", {.id = idOf(1), .date = noon, .problem = "Dark.", .videos = 2}, "With a video"},
        {"problem", {.id = idOf(1), .date = noon, .problem = "Dark."}, "Dark."},
        {"none", {.id = idOf(1), .date = noon}, std::nullopt},
    };
    for (const auto& c : cases) {
        state.entries = {c.entry};
        state.groups = {{.title = "Today", .ids = {idOf(1)}}};
        show();
        const std::vector<std::string> texts = ui.texts();
        // The cell's texts: the time, then the note when there is one.
        const auto time = std::find(texts.begin(), texts.end(), vestagon::formatShortTime(noon));
        ASSERT_NE(time, texts.end()) << c.name;
        if (c.note) {
            ASSERT_NE(time + 1, texts.end()) << c.name;
            EXPECT_EQ(*(time + 1), *c.note) << c.name;
        } else {
            EXPECT_TRUE(time + 1 == texts.end() || *(time + 1) == Layout::placeholder) << c.name;
        }
    }
}

TEST_F(UnlocksPaneLayoutTest, TheDetailHeadlineBarAndBadge) {
    state.entries = {entry(1)};
    state.detail = Layout::Detail{};
    show();
    EXPECT_FALSE(ui.hasText(Layout::placeholder));
    EXPECT_TRUE(ui.hasText("Someone unlocked your computer."));
    EXPECT_FALSE(ui.button("Open in web vault…"));
    EXPECT_FALSE(ui.textContaining("Photo taken")) << "no badge without an image";

    state.detail->event.date = noon;
    state.detail->event.opened = "'Tax.pdf'";
    state.detail->canOpenVault = true;
    state.detail->event.image = Bitmap::filled(16, 9, 0x808080);
    show();
    EXPECT_TRUE(ui.hasText("'Tax.pdf'"));
    EXPECT_FALSE(ui.hasText("Someone unlocked your computer."));
    EXPECT_TRUE(ui.hasText("Photo taken " + vestagon::formatShortTime(noon)));
    // The badge sits at the bottom, and moves to the top when the problem note takes the bottom edge.
    auto badgeAt = [&]() -> std::optional<Alignment> {
        const Node* layer = ui.find([](const Node& n) {
            return n.kind == NodeKind::layer && !n.as<LayerData>().behind && n.children.size() > 1 &&
                   n.children[1]->joinedText().rfind("Photo taken", 0) == 0;
        });
        if (!layer) return std::nullopt;
        return layer->as<LayerData>().alignment;
    };
    EXPECT_EQ(badgeAt(), Alignment::bottomLeading);
    state.detail->event.problem = "It was too dark to see.";
    show();
    EXPECT_EQ(badgeAt(), Alignment::topLeading);
    state.detail->headline = "A wrong Vestagon PIN or answer was typed.";
    show();
    EXPECT_TRUE(ui.hasText("A wrong Vestagon PIN or answer was typed."));
    EXPECT_TRUE(ui.press("Open in web vault…"));
    EXPECT_TRUE(ui.press("That was me…"));
    EXPECT_EQ(calls, (std::vector<std::string>{"vault", "wasMe"}));
}

TEST_F(UnlocksPaneLayoutTest, ThePlaceLinksToAMapOnlyWhenThereIsAnAddress) {
    state.detail = Layout::Detail{};
    state.detail->event.location = vestagon::UnlockLocation{.lat = 52.5, .lon = 13.4, .accuracy = 5, .place = "Berlin"};
    show();
    EXPECT_TRUE(ui.hasText("Near Berlin"));
    EXPECT_TRUE(ui.hasText("See it on a map"));
    state.detail->event.location->lat = std::numeric_limits<double>::quiet_NaN();
    show();
    EXPECT_TRUE(ui.hasText("Near Berlin"));
    EXPECT_FALSE(ui.hasText("See it on a map"));
}

TEST_F(UnlocksPaneLayoutTest, PlayingIsResetByANewSelectionOnly) {
    state.entries = {entry(1), entry(2)};
    state.selectedID = idOf(1);
    state.detail = Layout::Detail{};
    state.detail->event.showsClip = true;
    show();
    EXPECT_TRUE(ui.presentations().empty());
    // The clip button sits inside its fact row, named by its label: assistive technology reads the label of
    // the button's own node.
    const Node* button = ui.byAccessibilityLabel(vestagon::EventDetailLayout::unlockClipLabel);
    ASSERT_TRUE(button);
    ASSERT_EQ(button->kind, NodeKind::button) << "the label names no control";
    button->as<ButtonData>().action();
    rt.runUntilIdle();
    show();
    ASSERT_EQ(ui.presentations().size(), 1u) << "the clip's popover opens";
    show();
    EXPECT_EQ(ui.presentations().size(), 1u) << "showing again keeps it";
    state.selectedID = idOf(2);
    show();
    rt.runUntilIdle();
    show();
    EXPECT_TRUE(ui.presentations().empty()) << "another unlock closes it";
}

TEST_F(UnlocksPaneLayoutTest, NoticesAndTheLogSection) {
    state.notices = {{"n", "Phone", "Vestagon was turned off.", noon}};
    state.log = vestagon::UnlockLogLayout::State{};
    show();
    EXPECT_TRUE(ui.hasText("Your other devices"));
    EXPECT_TRUE(ui.hasText("Phone"));
    EXPECT_TRUE(ui.hasText(Layout::noticesFoot));
    EXPECT_TRUE(ui.press("Clear"));
    EXPECT_TRUE(ui.hasText("UNLOCK LOG")) << "an empty log still has its section";
    EXPECT_TRUE(ui.hasText(Layout::logFoot));
    EXPECT_EQ(calls, std::vector<std::string>{"clear"});
}

TEST_F(UnlocksPaneLayoutTest, ScrollsFalseLeavesBothColumnsUnscrolled) {
    auto scrollViews = [&] {
        int n = 0;
        ui.root().visit([&](const Node& node) {
            if (node.kind == NodeKind::scroll) ++n;
            return true;
        });
        return n;
    };
    EXPECT_EQ(scrollViews(), 2);
    state.scrolls = false;
    show();
    EXPECT_EQ(scrollViews(), 0);
}

}  // namespace
