#include <gtest/gtest.h>

#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/BrandMark.h"
#include "Kestrane/design/BrandSwitchStyle.h"
#include "Kestrane/design/GroupRow.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/InsetGroup.h"
#include "Kestrane/design/MarkTile.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/QuietButton.h"
#include "Kestrane/design/SmallButton.h"
#include "Kestrane/design/SmallPhoto.h"
#include "Kestrane/design/StateWord.h"
#include "Kestrane/design/StatusCard.h"
#include "Kestrane/design/StatusGlyph.h"
#include "Kestrane/design/Tile.h"
#include "Kestrane/design/ValueText.h"
#include "platform/ui/Inspector.h"
#include "shared/Palette.h"
#include "shared/Theme.h"
#include "tests/support/VirtualTime.h"

using namespace vestagon;
using namespace platform::ui;

namespace {

class ComponentsTest : public testsupport::VirtualTimeTest {
protected:
    /// A graph showing `view` offered 320 × 400 in a colour scheme.
    std::unique_ptr<ViewGraph> show(std::function<View()> view, ColorScheme scheme = ColorScheme::light) {
        auto graph = std::make_unique<ViewGraph>(std::move(view));
        Environment env;
        env.colorScheme = scheme;
        graph->setBaseEnvironment(env);
        graph->setProposedSize({320, 400});
        return graph;
    }
    static bool fills(const Node& n, const ShapeStyle& style) {
        return n.kind == NodeKind::shape && n.as<ShapeData>().fill == style;
    }
    static bool edges(const Node& n, const ShapeStyle& style) {
        return n.kind == NodeKind::shape && n.as<ShapeData>().stroke == style && n.as<ShapeData>().strokeInside;
    }
};

TEST_F(ComponentsTest, PrimaryButtonEnabledAndDisabled) {
    for (bool disabled : {false, true}) {
        SCOPED_TRACE(disabled ? "disabled" : "enabled");
        int runs = 0;
        auto graph = show([&] { return PrimaryButton{"Turn on Vestagon", disabled, [&] { ++runs; }}; });
        Inspector ui(*graph);
        EXPECT_EQ(ui.press("Turn on Vestagon"), !disabled);
        EXPECT_EQ(runs, disabled ? 0 : 1);
        EXPECT_EQ(ui.isDisabled("Turn on Vestagon"), disabled);
        // The title keeps Theme.raised; only the accent capsule dims.
        EXPECT_EQ(ui.colorOf("Turn on Vestagon"), Theme::raised);
        EXPECT_EQ(ui.fontOf("Turn on Vestagon"), Theme::bodyBoldFont.get());
        const Node* capsule = ui.find([](const Node& n) { return fills(n, Theme::accent); });
        ASSERT_NE(capsule, nullptr);
        EXPECT_EQ(capsule->as<ShapeData>().shape.kind, Shape::Kind::capsule);
        EXPECT_DOUBLE_EQ(ui.opacityAround(*capsule), disabled ? 0.4 : 1.0);
        EXPECT_EQ(capsule->frame.size(), (Size{320, 44}));
    }
}

TEST_F(ComponentsTest, QuietButtonAnswersOnlyItsShortcut) {
    int runs = 0;
    auto graph = show([&] {
        return VStack({QuietButton{"Cancel", KeyboardShortcut::cancelAction(), [&] { ++runs; }},
                       QuietButton{"Use Vestagon PIN", std::nullopt, [&] { runs += 10; }}});
    });
    Inspector ui(*graph);
    EXPECT_TRUE(ui.pressShortcut("escape"));
    EXPECT_FALSE(ui.pressShortcut("return"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ui.colorOf("Use Vestagon PIN"), Theme::inkSoft);
    EXPECT_EQ(ui.fontOf("Cancel"), customFont(TextStyle::callout, JakartaWeight::semiBold, 14));
}

TEST_F(ComponentsTest, BrandSwitchFlipsItsBindingAndDimsOnlyItsTrackWhenDisabled) {
    bool on = false, enabled = true;
    auto graph = show([&] {
        return Toggle("Include sound", Binding<bool>::to(on)).toggleStyle(BrandSwitchStyle{}).disabled(!enabled);
    });
    Inspector ui(*graph);
    auto track = [&] {
        return ui.find([](const Node& n) {
            return n.kind == NodeKind::shape && n.as<ShapeData>().shape.kind == Shape::Kind::capsule;
        });
    };
    auto knob = [&] { return ui.find([](const Node& n) { return fills(n, Color::white); }); };
    EXPECT_EQ(track()->as<ShapeData>().fill, ShapeStyle(Theme::cardEdge));
    EXPECT_EQ(ui.toggle("Include sound")->children[0]->semantics.accessibilityValue, "Off");
    EXPECT_LT(knob()->frame.midX(), track()->frame.midX());

    EXPECT_TRUE(ui.flip("Include sound"));
    EXPECT_TRUE(on);
    EXPECT_EQ(track()->as<ShapeData>().fill, ShapeStyle(Theme::accent));
    EXPECT_EQ(ui.toggle("Include sound")->children[0]->semantics.accessibilityValue, "On");
    EXPECT_GT(knob()->frame.midX(), track()->frame.midX());
    EXPECT_EQ(track()->frame.size(), (Size{40, 24}));

    enabled = false;
    graph->setNeedsRender();
    EXPECT_FALSE(ui.flip("Include sound"));
    EXPECT_TRUE(on);
    EXPECT_DOUBLE_EQ(ui.opacityAround(*track()), 0.5);
    EXPECT_DOUBLE_EQ(ui.opacityAround(*ui.text("Include sound")), 1.0);
}

TEST_F(ComponentsTest, StatusCardInLightAndDark) {
    auto cardView = [] {
        return StatusCard{"ON", VStack({Headline{"Vestagon is on."}, BodyText{"Lock your computer."}})};
    };
    {
        auto graph = show(cardView, ColorScheme::light);
        Inspector ui(*graph);
        EXPECT_EQ(ui.colorOf("ON"), Color::white);
        EXPECT_EQ(ui.colorOf("Vestagon is on."), Color::white);
        EXPECT_EQ(ui.colorOf("Lock your computer."), Color::white.opacity(0.88));
        const Node* gradient = ui.find([](const Node& n) { return fills(n, Theme::brandGradient); });
        ASSERT_NE(gradient, nullptr);
        EXPECT_EQ(gradient->as<ShapeData>().shape.cornerRadius, 24);
        const Node* shadow = ui.find([](const Node& n) { return n.kind == NodeKind::shadow; });
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(shadow->as<ShadowData>().color, Color::rgb(0x1F5BFF, 0.25));
        EXPECT_EQ(shadow->as<ShadowData>().radius, 12);
        EXPECT_EQ(ui.find([](const Node& n) { return fills(n, Theme::card); }), nullptr);
    }
    {
        auto graph = show(cardView, ColorScheme::dark);
        Inspector ui(*graph);
        EXPECT_EQ(ui.colorOf("ON"), Theme::accent);
        EXPECT_EQ(ui.colorOf("Vestagon is on."), Theme::ink);
        EXPECT_EQ(ui.colorOf("Lock your computer."), Theme::inkSoft);
        EXPECT_NE(ui.find([](const Node& n) { return fills(n, Theme::card); }), nullptr);
        EXPECT_NE(ui.find([](const Node& n) { return edges(n, Theme::cardEdge); }), nullptr);
        EXPECT_EQ(ui.find([](const Node& n) { return fills(n, Theme::brandGradient); }), nullptr);
    }
    // The pulse of the card's dot keeps repeating.
    auto graph = show(cardView);
    Inspector ui(*graph);
    const Node* ring = ui.find([](const Node& n) { return n.kind == NodeKind::shape && n.as<ShapeData>().stroke; });
    ASSERT_NE(ring, nullptr);
    ASSERT_TRUE(ring->env->animation);
    EXPECT_TRUE(ring->env->animation->repeats);
}

TEST_F(ComponentsTest, SmallPhotoShowsThePhotoTheLockOrThePlaceholder) {
    auto photo = Bitmap::filled(40, 80, 0x336699);  // portrait in a landscape frame
    struct Case {
        const char* name;
        std::optional<Bitmap> image;
        bool locked;
        bool showsImage;
        bool showsLock;
        std::string label;
    };
    for (const auto& c : std::vector<Case>{{"photo", photo, false, true, false, ""},
                                           {"locked photo", photo, true, false, true, "Photo behind the owner check"},
                                           {"placeholder", std::nullopt, false, false, false, ""}}) {
        SCOPED_TRACE(c.name);
        auto graph = show([&] { return SmallPhoto{c.image, c.locked, 150, 100, 12}; });
        Inspector ui(*graph);
        const Node* image = ui.find([](const Node& n) { return n.kind == NodeKind::image; });
        const Node* lock = ui.find([](const Node& n) { return n.kind == NodeKind::symbol; });
        EXPECT_EQ(image != nullptr, c.showsImage);
        EXPECT_EQ(lock != nullptr, c.showsLock);
        if (image) {
            EXPECT_EQ(image->frame, (Rect{0, -100, 150, 300}));  // fills, overflow cut by the clip
        }
        if (lock) {
            EXPECT_EQ(lock->as<SymbolData>().name, "lock.fill");
            EXPECT_EQ(lock->as<SymbolData>().font.size, 30);
            EXPECT_EQ(lock->as<SymbolData>().style, ShapeStyle(Theme::track));
        }
        const Node& root = graph->root();
        EXPECT_EQ(root.semantics.accessibilityLabel, c.label);
        EXPECT_EQ(root.frame.size(), (Size{150, 100}));
        const Node* clip = ui.find([](const Node& n) { return n.kind == NodeKind::clip; });
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->as<ClipData>().shape.cornerRadius, 12);
        EXPECT_NE(ui.find([](const Node& n) { return fills(n, Theme::hairline); }), nullptr);
    }
}

TEST_F(ComponentsTest, InsetGroupSeparatesRowsAndKeysThemById) {
    std::vector<GroupItem> items{{"alerts", "envelope", "Email alerts", std::nullopt, "On"},
                                 {"vault", "lock", "Web vault", "Saved", "Off", ReadinessTone::attention, true},
                                 {"capture", std::nullopt, "Video", std::nullopt, std::nullopt}};
    std::vector<std::string> opened;
    auto graph = show([&] {
        return InsetGroup<GroupItem>{items, 38, [&](const GroupItem& item) {
                                         View trailing = item.tone ? View(StateWord{*item.value, *item.tone})
                                                                   : View(ValueText{item.value.value_or("")});
                                         std::function<void()> action;
                                         if (item.opens) action = [&opened, id = item.id] { opened.push_back(id); };
                                         return GroupRow{item.symbol, item.title, item.sub,
                                                         item.opens,  action,     trailing};
                                     }};
    });
    Inspector ui(*graph);
    auto separators = [&] {
        int n = 0;
        graph->root().visit([&](const Node& x) {
            if (fills(x, Theme::cardEdge) && x.frame.height == 1) ++n;
            return true;
        });
        return n;
    };
    EXPECT_EQ(separators(), 2);
    const Node* sep = ui.find([](const Node& x) { return fills(x, Theme::cardEdge); });
    EXPECT_EQ(sep->frame.x, 38);
    EXPECT_TRUE(ui.press("Web vault"));
    EXPECT_EQ(opened, (std::vector<std::string>{"vault"}));
    EXPECT_FALSE(ui.press("Email alerts"));  // no action: not a button
    EXPECT_EQ(ui.colorOf("Off"), Palette::orange);
    EXPECT_EQ(ui.colorOf("On"), Theme::inkSoft);
    EXPECT_GE(ui.text("Video")->frame.y, 0);
    EXPECT_EQ(ui.text("Email alerts")->frame.x, 38);  // 12 + 16 + 10
    EXPECT_EQ(ui.text("Video")->frame.x, 12);
    for (const Node* row : ui.components("GroupRow")) EXPECT_GE(row->frame.height, 34);

    // Rows follow their items' ids when the items move.
    std::string vaultIdentity = ui.text("Web vault")->identity;
    std::swap(items[0], items[1]);
    graph->setNeedsRender();
    EXPECT_EQ(ui.text("Web vault")->identity, vaultIdentity);

    items.clear();
    graph->setNeedsRender();
    EXPECT_EQ(separators(), 0);
}

TEST_F(ComponentsTest, MarksAndTilesAreDrawnToSizeAndHiddenFromAccessibility) {
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        auto graph = show([] { return BrandMark{24}; }, scheme);
        Inspector ui(*graph);
        const Node& root = graph->root();
        EXPECT_TRUE(root.semantics.accessibilityHidden);
        const Node* tile = ui.find([](const Node& n) {
            return n.kind == NodeKind::shape && n.as<ShapeData>().shape.kind == Shape::Kind::roundedRectangle;
        });
        EXPECT_DOUBLE_EQ(tile->as<ShapeData>().shape.cornerRadius, 5.4);
        bool dark = scheme == ColorScheme::dark;
        EXPECT_EQ(tile->as<ShapeData>().fill,
                  dark ? ShapeStyle(Color::rgb(0x0B0B0C)) : ShapeStyle(Theme::brandGradient.get()));
        const Node* ring = ui.find([](const Node& n) { return edges(n, Color::white); });
        EXPECT_EQ(ring->frame.width, 12);
        EXPECT_DOUBLE_EQ(ring->as<ShapeData>().strokeStyle.lineWidth, 1.68);
        const Node* dot = ui.find([&](const Node& n) { return fills(n, Color::rgb(dark ? 0xFF5B2E : 0xFF4438)); });
        ASSERT_NE(dot, nullptr);
        EXPECT_DOUBLE_EQ(dot->frame.width, 4.8);
    }
    for (auto make : std::vector<std::function<View()>>{[] {
                                                            return Tile{"camera", Palette::red};
                                                        },
                                                        [] { return MarkTile{}; }, [] { return StatusGlyph{true}; }}) {
        auto graph = show(make);
        EXPECT_TRUE(graph->root().semantics.accessibilityHidden);
    }
    for (bool on : {true, false}) {
        auto graph = show([on] { return StatusGlyph{on}; });
        Inspector ui(*graph);
        EXPECT_NE(ui.find([&](const Node& n) { return fills(n, on ? Palette::green : Theme::inkSoft.opacity(0.45)); }),
                  nullptr);
        const Node* ring = ui.find([](const Node& n) { return n.kind == NodeKind::shape && n.as<ShapeData>().stroke; });
        EXPECT_DOUBLE_EQ(ring->as<ShapeData>().shape.trimTo, on ? 1.0 : 0.78);
        EXPECT_EQ(ring->as<ShapeData>().strokeStyle.lineCap, LineCap::round);
    }
}

TEST_F(ComponentsTest, TextsOutsideTheGradientUseInk) {
    auto graph = show([] {
        return VStack({Headline{"Video and location"}, BodyText{"After the photo"}, SmallButton{"Clear", false, [] {}},
                       SmallButton{"Install", true, [] {}},
                       GroupRow{.symbol = "envelope", .title = "Email alerts", .trailing = ValueText{"On"}}});
    });
    Inspector ui(*graph);
    EXPECT_EQ(ui.colorOf("Video and location"), Theme::ink);
    EXPECT_EQ(ui.fontOf("Video and location"), Theme::displayFont.get());
    EXPECT_EQ(ui.text("Video and location")->as<TextData>().tracking, -0.8);
    EXPECT_EQ(ui.colorOf("After the photo"), Theme::inkSoft);
    EXPECT_EQ(ui.text("After the photo")->as<TextData>().lineSpacing, 3);
    EXPECT_EQ(ui.colorOf("Clear"), Theme::ink);
    EXPECT_EQ(ui.colorOf("Install"), Theme::raised);
    EXPECT_EQ(ui.button("Install")->frame.height, 24);
    EXPECT_EQ(ui.colorOf("On"), Theme::inkSoft);
}

}  // namespace
