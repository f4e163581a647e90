// The watch list page and the tripwire sheet as pure layouts: sections by the two switches, the
// not-watched note in one place only, rows and their Remove, and the sheet's name rules.
#include <gtest/gtest.h>

#include "Kestrane/views/extras/TripwireLayout.h"
#include "Kestrane/views/extras/WatchListLayout.h"
#include "Kestrane/views/extras/WatchListWording.h"
#include "platform/ui/Inspector.h"
#include "shared/Theme.h"
#include "tests/support/VirtualTime.h"

namespace {

using namespace platform::ui;
using vestagon::Theme;
using vestagon::TripwireLayout;
using vestagon::WatchListLayout;
using Kind = vestagon::WatchTarget::Kind;
using Row = WatchListLayout::Row;

Row row(const char* name, Kind kind, bool paused = false) {
    return {platform::UUID::random(), kind, name, "detail of " + std::string(name), std::nullopt, paused};
}

class WatchLayoutTest : public testsupport::VirtualTimeTest {
protected:
    WatchListLayout::State state;
    std::vector<std::string> calls;
    ViewGraph graph{[this] {
        return WatchListLayout{state,
                               {[this] { calls.push_back("files"); }, [this] { calls.push_back("app"); },
                                [this] { calls.push_back("tripwire"); },
                                [this](const Row& r) { calls.push_back("remove " + r.id.uuidString()); }}};
    }};
    Inspector ui{graph};

    void show() { graph.setNeedsRender(); }
    int rules() {
        int n = 0;
        ui.root().visit([&n](const Node& node) {
            n += node.kind == NodeKind::shape && node.frame.height == 1;
            return true;
        });
        return n;
    }
    int count(const std::string& text) {
        int n = 0;
        for (const auto& t : ui.texts()) n += t == text;
        return n;
    }
};

TEST_F(WatchLayoutTest, TheIntroductionAndButtonsFollowTheSwitches) {
    struct Case {
        bool watched, tripwires;
        const char* intro;
        std::vector<std::string> buttons;
        bool howNoticed;
    };
    const Case cases[] = {
        {true, true, WatchListLayout::filesIntro, {"Add file or folder…", "Add app…", "Create a tripwire…"}, true},
        {true, false, WatchListLayout::filesIntro, {"Add file or folder…", "Add app…"}, true},
        {false, true, WatchListLayout::tripwireIntro, {"Create a tripwire…"}, true},
        {false, false, WatchListLayout::neitherIntro, {}, false},
    };
    for (const auto& c : cases) {
        state.watchesFilesAndApps = c.watched;
        state.tripwires = c.tripwires;
        show();
        EXPECT_TRUE(ui.hasText(c.intro)) << c.intro;
        std::vector<std::string> buttons;
        for (const char* b : {"Add file or folder…", "Add app…", "Create a tripwire…"})
            if (ui.button(b)) buttons.push_back(b);
        EXPECT_EQ(buttons, c.buttons) << c.intro;
        EXPECT_EQ(ui.hasText(WatchListLayout::howNoticed), c.howNoticed) << c.intro;
        EXPECT_TRUE(ui.hasText(WatchListLayout::privacy));
    }
    state.watchesFilesAndApps = state.tripwires = true;
    show();
    for (const char* b : {"Add file or folder…", "Add app…", "Create a tripwire…"}) EXPECT_TRUE(ui.press(b));
    EXPECT_EQ(calls, (std::vector<std::string>{"files", "app", "tripwire"}));
}

TEST_F(WatchLayoutTest, TheNotWatchedNoteShowsInTheCardOrUnderItNeverTwice) {
    struct Case {
        int rows;
        std::int64_t hidden;
        const char* inCard;  // the card's sentence, when there are no rows
        int notes, rules;
    };
    const Case cases[] = {
        {0, 0, WatchListLayout::nothingWatched, 0, 0},
        {0, -1, WatchListLayout::nothingWatched, 0, 0},
        {0, 3, nullptr, 1, 0},
        {2, 1, nullptr, 1, 1},
        {2, 0, nullptr, 0, 1},
    };
    for (const auto& c : cases) {
        state.rows.clear();
        for (int i = 0; i < c.rows; ++i) state.rows.push_back(row("item", Kind::file));
        state.hiddenSaved = c.hidden;
        show();
        const std::string note = c.hidden >= 1 ? vestagon::notWatchedNote(static_cast<std::size_t>(c.hidden)) : "";
        EXPECT_EQ(c.hidden >= 1 ? count(note) : 0, c.notes) << c.rows << " rows, " << c.hidden << " hidden";
        EXPECT_EQ(ui.hasText(WatchListLayout::nothingWatched), c.inCard != nullptr) << c.rows << "/" << c.hidden;
        EXPECT_EQ(rules(), c.rules) << c.rows << "/" << c.hidden;
    }
    // With rows, the note sits under the card.
    state.rows = {row("first", Kind::file), row("last", Kind::folder)};
    state.hiddenSaved = 1;
    show();
    ASSERT_TRUE(ui.text(vestagon::notWatchedNote(1)));
    EXPECT_GT(ui.text(vestagon::notWatchedNote(1))->frame.y, ui.text("detail of last")->frame.y);
}

TEST_F(WatchLayoutTest, RowsShowTheProblemInsteadOfTheDetailAndRemoveTheirOwnRow) {
    state.rows = {row("Taxes.pdf", Kind::file), row("Bank details", Kind::tripwire), row("Old", Kind::tripwire, true),
                  row("Editor", Kind::app)};
    state.rows[0].problem = "Can't be found. Remove it and add it again.";
    show();
    EXPECT_FALSE(ui.hasText("detail of Taxes.pdf"));
    EXPECT_EQ(ui.colorOf("Can't be found. Remove it and add it again."), Theme::danger);
    EXPECT_EQ(ui.colorOf("detail of Editor"), Theme::inkSoft);
    auto symbolColor = [&](const char* name) -> std::optional<ShapeStyle> {
        const Node* n = ui.find(
            [&](const Node& node) { return node.kind == NodeKind::symbol && node.as<SymbolData>().name == name; });
        if (!n) return std::nullopt;
        return n->as<SymbolData>().style;
    };
    std::vector<const Node*> bells;
    ui.root().visit([&](const Node& n) {
        if (n.kind == NodeKind::symbol && n.as<SymbolData>().name == "bell") bells.push_back(&n);
        return true;
    });
    ASSERT_EQ(bells.size(), 2u);
    EXPECT_EQ(bells[0]->as<SymbolData>().style, ShapeStyle(Theme::accent)) << "a live tripwire";
    EXPECT_EQ(bells[1]->as<SymbolData>().style, ShapeStyle(Theme::inkSoft)) << "a paused tripwire";
    EXPECT_TRUE(symbolColor("doc.text"));
    ASSERT_TRUE(ui.press("Remove Old"));
    EXPECT_EQ(calls, std::vector<std::string>{"remove " + state.rows[2].id.uuidString()});
}

class TripwireLayoutTest : public testsupport::VirtualTimeTest {
protected:
    TripwireLayout::State state;
    std::vector<std::string> calls;
    ViewGraph graph{[this] {
        return TripwireLayout{state,
                              {[this](std::string n) { calls.push_back("name " + n); },
                               [this] { calls.push_back("choose"); }, [this] { calls.push_back("cancel"); }}};
    }};
    Inspector ui{graph};
};

TEST_F(TripwireLayoutTest, OnlySpacesKeepTheButtonAndReturnInert) {
    const char* choose = "Choose where to put it…";
    state.name = "   ";
    EXPECT_TRUE(ui.isDisabled(choose));
    EXPECT_TRUE(ui.submit("Bank details"));
    EXPECT_FALSE(ui.press(choose));
    EXPECT_TRUE(calls.empty());

    state.name = "  Passwords";
    graph.setNeedsRender();
    EXPECT_FALSE(ui.isDisabled(choose));
    EXPECT_TRUE(ui.submit("Bank details"));
    EXPECT_TRUE(ui.press(choose));
    EXPECT_EQ(calls, (std::vector<std::string>{"choose", "choose"}));
}

TEST_F(TripwireLayoutTest, TheNameFieldIsNamedForWhatItHoldsNotByItsExample) {
    const Node* field = ui.byAccessibilityLabel("Decoy name");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->kind, NodeKind::textField);
    EXPECT_EQ(field, ui.field("Bank details")) << "the example stays the placeholder";
    EXPECT_TRUE(ui.type("Decoy name", "Tax"));
    EXPECT_EQ(calls, std::vector<std::string>{"name Tax"});
}

TEST_F(TripwireLayoutTest, ExamplesReplaceTheNameTypingReportsEveryEditAndAProblemDisablesNothing) {
    state.name = "Mine";
    state.problem = "Keep the name under 60 characters.";
    EXPECT_TRUE(ui.press("Passport scan"));
    EXPECT_TRUE(ui.type("Bank details", "Tax"));
    EXPECT_TRUE(ui.pressShortcut("escape"));
    EXPECT_EQ(calls, (std::vector<std::string>{"name Passport scan", "name Tax", "cancel"}));
    EXPECT_EQ(ui.colorOf(*state.problem), Theme::danger);
    EXPECT_FALSE(ui.isDisabled("Choose where to put it…"));
    EXPECT_GT(ui.button("Choose where to put it…")->frame.y, ui.text(*state.problem)->frame.y);
    EXPECT_GT(ui.text(*state.problem)->frame.y, ui.button("Passport scan")->frame.y);
}

}  // namespace
