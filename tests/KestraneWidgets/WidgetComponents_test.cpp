// The widget's brand components and the colours of every family by rendering mode: the button's four
// forms, the lockup, the tile and the mark as numbers, what joins the accent group, and what screen readers
// read.
#include <gtest/gtest.h>

#include <cmath>

#include "KestraneWidgets/BrandTile.h"
#include "KestraneWidgets/MarkGlyph.h"
#include "KestraneWidgets/StatusLayout.h"
#include "KestraneWidgets/WidgetButton.h"
#include "KestraneWidgets/WidgetLockup.h"
#include "shared/TextLocale.h"
#include "shared/Theme.h"
#include "tests/KestraneWidgets/WidgetTestSupport.h"
#include "tests/support/VirtualTime.h"

using namespace vestagon;
using namespace platform::ui;
using platform::widgets::WidgetFamily;
using platform::widgets::WidgetRenderingMode;
using widgettest::Drawn;

namespace {

class WidgetComponentsTest : public testsupport::VirtualTimeTest {
protected:
    ScopedTextLocale pin{"en_GB", "Europe/Berlin"};

    /// A view rendered alone in a mode and scheme, offered `size`.
    std::unique_ptr<ViewGraph> render(View view, WidgetRenderingMode mode, ProposedSize size = {},
                                      ColorScheme scheme = ColorScheme::light) {
        auto g = std::make_unique<ViewGraph>([view] { return view; });
        Environment env;
        env.set<platform::widgets::WidgetRenderingModeKey>(mode);
        env.colorScheme = scheme;
        g->setBaseEnvironment(env);
        g->setProposedSize(size);
        return g;
    }
};

std::vector<const Node*> shapes(const Node& root) {
    std::vector<const Node*> out;
    root.visit([&](const Node& n) {
        if (n.kind == NodeKind::hidden) return false;
        if (n.kind == NodeKind::shape) out.push_back(&n);
        return true;
    });
    return out;
}

// Every colour a tree draws with: texts, fills and strokes.
std::vector<Color> colours(const Node& root) {
    std::vector<Color> out;
    auto add = [&](const ShapeStyle& s) {
        if (s.color()) out.push_back(*s.color());
        if (s.gradient())
            for (const auto& stop : s.gradient()->stops) out.push_back(stop.color);
    };
    root.visit([&](const Node& n) {
        if (n.kind == NodeKind::text) add(n.as<TextData>().style);
        if (n.kind == NodeKind::shape) {
            const auto& d = n.as<ShapeData>();
            if (d.fill) add(*d.fill);
            if (d.stroke) add(*d.stroke);
        }
        return true;
    });
    return out;
}

TEST_F(WidgetComponentsTest, TheButtonsFourForms) {
    struct Case {
        WidgetRenderingMode mode;
        bool filled;
        std::optional<Color> fill, border;
        Color text;
        bool accentable;
    } cases[] = {
        {WidgetRenderingMode::fullColor, true, Theme::accent, std::nullopt, Theme::raised, true},
        {WidgetRenderingMode::fullColor, false, Theme::card, Theme::cardEdge, Theme::ink, false},
        {WidgetRenderingMode::accented, true, Color::primary.opacity(0.2), std::nullopt, Color::primary, true},
        {WidgetRenderingMode::vibrant, false, std::nullopt, Color::primary.opacity(0.35), Color::primary, false},
    };
    for (const auto& c : cases) {
        auto g = render(WidgetButton{"Turn on", c.filled, "vestagon://turn-on"}, c.mode, {200, 100});
        Inspector ui(*g);
        const Node* button = ui.button("Turn on");
        ASSERT_TRUE(button);
        EXPECT_DOUBLE_EQ(button->frame.height, 32);
        EXPECT_DOUBLE_EQ(button->frame.width, 200);
        EXPECT_EQ(platform::widgets::isWidgetAccentable(*button), c.accentable);
        EXPECT_EQ(button->semantics.accessibilityLabel, "Turn on");
        EXPECT_EQ(ui.colorOf("Turn on"), c.text);
        std::optional<Color> fill, border;
        for (const Node* s : shapes(*button)) {
            const auto& d = s->as<ShapeData>();
            EXPECT_EQ(d.shape.kind, Shape::Kind::capsule);
            EXPECT_DOUBLE_EQ(s->frame.height, 32);
            if (d.fill) fill = *d.fill->color();
            if (d.stroke) {
                border = *d.stroke->color();
                EXPECT_TRUE(d.strokeInside);
                EXPECT_DOUBLE_EQ(d.strokeStyle.lineWidth, 1);
            }
        }
        EXPECT_EQ(fill, c.fill);
        EXPECT_EQ(border, c.border);
        auto font = ui.fontOf("Turn on");
        ASSERT_TRUE(font);
        EXPECT_DOUBLE_EQ(font->size, 13);
        EXPECT_EQ(font->relativeTo, TextStyle::subheadline);
    }
}

TEST_F(WidgetComponentsTest, ALongTitleShrinksToEightyPercentThenIsCut) {
    std::string title = "Turn the guard on for this desktop now";
    auto g = render(WidgetButton{title, true, "vestagon://turn-on"}, WidgetRenderingMode::fullColor, {120, 100});
    Inspector ui(*g);
    const Node* text = ui.text(title);
    ASSERT_TRUE(text);
    EXPECT_DOUBLE_EQ(text->as<TextData>().drawScale, 0.8);
    EXPECT_LE(text->frame.width, 120);
    EXPECT_DOUBLE_EQ(ui.button(title)->frame.height, 32);
}

TEST_F(WidgetComponentsTest, TheLockupByMode) {
    for (auto mode : {WidgetRenderingMode::fullColor, WidgetRenderingMode::accented}) {
        auto g = render(WidgetLockup{}, mode);
        Inspector ui(*g);
        bool full = mode == WidgetRenderingMode::fullColor;
        EXPECT_EQ(ui.component("BrandTile") != nullptr, full);
        const Node* glyph = ui.component("MarkGlyph");
        ASSERT_TRUE(glyph);
        EXPECT_DOUBLE_EQ(glyph->frame.width, full ? 9.5 : 15);
        EXPECT_EQ(platform::widgets::isWidgetAccentable(*glyph), !full);
        EXPECT_EQ(ui.colorOf("Vestagon"), full ? Theme::ink : Color::primary);
        auto font = ui.fontOf("Vestagon");
        EXPECT_DOUBLE_EQ(font->size, 15);
        EXPECT_EQ(font->weight, JakartaWeight::extraBold.fallbackWeight());
        EXPECT_EQ(ui.text("Vestagon")->as<TextData>().lineLimit, 1);
        EXPECT_DOUBLE_EQ(ui.text("Vestagon")->as<TextData>().tracking, -0.2);
        // Read as the wordmark alone.
        const Node& root = g->root();
        EXPECT_EQ(root.semantics.accessibilityLabel, "Vestagon");
        EXPECT_EQ(root.semantics.accessibilityElement, AccessibilityChildren::combine);
    }
}

TEST_F(WidgetComponentsTest, TheTileAndTheMarkAsNumbers) {
    struct Case {
        double size;
        bool inTile;
        double radius, mark, ring, dot;
    } cases[] = {{19, true, 4.275, 9.5, 1.33, 3.8}, {15, false, 0, 15, 2.1, 6}};
    for (const auto& c : cases) {
        View view = c.inTile ? View(BrandTile{c.size}) : View(MarkGlyph{c.size, true, Color::primary, Color::primary});
        auto g = render(view, WidgetRenderingMode::fullColor);
        const Node& root = g->root();
        EXPECT_DOUBLE_EQ(root.frame.width, c.size);
        EXPECT_DOUBLE_EQ(root.frame.height, c.size);
        EXPECT_TRUE(root.semantics.accessibilityHidden);
        std::optional<double> radius, ring, dot;
        for (const Node* s : shapes(root)) {
            const auto& d = s->as<ShapeData>();
            if (d.shape.kind == Shape::Kind::roundedRectangle && d.fill) radius = d.shape.cornerRadius;
            if (d.shape.kind == Shape::Kind::circle && d.stroke) {
                ring = d.strokeStyle.lineWidth;
                EXPECT_DOUBLE_EQ(s->frame.width, c.mark);
                EXPECT_EQ(d.strokeStyle, (StrokeStyle{d.strokeStyle.lineWidth, LineCap::butt, LineJoin::miter, 10}));
            }
            if (d.shape.kind == Shape::Kind::circle && d.fill) dot = s->frame.width;
        }
        if (c.inTile) {
            EXPECT_NEAR(*radius, c.radius, 1e-9);
        }
        EXPECT_NEAR(ring.value_or(0), c.ring, 1e-9);
        EXPECT_NEAR(dot.value_or(0), c.dot, 1e-9);
    }
    // Unlit: the ring alone.
    auto g = render(MarkGlyph{15, false, Color::primary, Color::primary}, WidgetRenderingMode::fullColor);
    auto all = shapes(g->root());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(all[0]->as<ShapeData>().stroke);
}

TEST_F(WidgetComponentsTest, TheTileLightAndDark) {
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        auto g = render(BrandTile{19}, WidgetRenderingMode::fullColor, {}, scheme);
        std::optional<ShapeStyle> fill;
        std::optional<Color> edge, ring, dot;
        for (const Node* s : shapes(g->root())) {
            const auto& d = s->as<ShapeData>();
            if (d.shape.kind == Shape::Kind::roundedRectangle && d.fill) fill = *d.fill;
            if (d.shape.kind == Shape::Kind::roundedRectangle && d.stroke) edge = *d.stroke->color();
            if (d.shape.kind == Shape::Kind::circle && d.stroke) ring = *d.stroke->color();
            if (d.shape.kind == Shape::Kind::circle && d.fill) dot = *d.fill->color();
        }
        ASSERT_TRUE(fill);
        if (scheme == ColorScheme::dark) {
            EXPECT_EQ(fill, ShapeStyle(Color::rgb(0x0B0B0C)));
            EXPECT_EQ(edge, Theme::cardEdge);
            EXPECT_EQ(edge->dark().rgbHex(), 0x2A2A2Eu);
        } else {
            EXPECT_EQ(fill, ShapeStyle(Theme::brandGradient.get()));
            EXPECT_EQ(fill->gradient()->start, UnitPoint::topLeading);
            EXPECT_EQ(fill->gradient()->end, UnitPoint::bottomTrailing);
            EXPECT_FALSE(edge);
        }
        EXPECT_EQ(ring, Color::white);
        EXPECT_EQ(dot, Theme::danger);
    }
}

TEST_F(WidgetComponentsTest, InTheAccentedModeNoThemeColourIsUsedAndTheAccentGroupIsAsDesigned) {
    const Color themeColours[] = {Theme::ground,  Theme::card,   Theme::cardEdge, Theme::ink,
                                  Theme::inkSoft, Theme::accent, Theme::danger,   Theme::raised};
    platform::Date now = widgettest::utc(2026, 5, 14, 13);
    for (auto family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge,
                        WidgetFamily::systemExtraLarge})
        for (bool on : {false, true})
            for (int count : {0, 3}) {
                WidgetStatus s{on, false, on ? std::optional(now) : std::nullopt, false, count, {}};
                for (int i = 0; i < count; ++i) s.recent.push_back(platform::Date{now.secondsSince2001 - 60.0 * i});
                Drawn d(StatusLayout{family, s, now, false}, WidgetRenderingMode::accented);
                std::string name = std::string(platform::widgets::familyName(family)) + (on ? " on " : " off ") +
                                   std::to_string(count);
                for (const auto& c : colours(d->root()))
                    for (const auto& t : themeColours) EXPECT_NE(c, t) << name;
                // Accentable: "On" but not "Off", the count line, a count above 0, the dots, filled buttons.
                auto accentable = [&](const char* text) {
                    const Node* n = d->text(text);
                    return n ? std::optional(platform::widgets::isWidgetAccentable(*n)) : std::nullopt;
                };
                EXPECT_EQ(accentable(on ? "On" : "Off"), on) << name;
                if (auto line = accentable("3 unconfirmed unlocks")) {
                    EXPECT_TRUE(*line) << name;
                }
                if (auto number = accentable(count ? "3" : "0")) {
                    EXPECT_EQ(*number, count > 0) << name;
                }
                if (const Node* b = d->button("Turn on")) {
                    EXPECT_TRUE(platform::widgets::isWidgetAccentable(*b));
                }
                if (const Node* b = d->button("Open")) {
                    EXPECT_FALSE(platform::widgets::isWidgetAccentable(*b));
                }
                if (const Node* b = d->button("Turn off")) {
                    EXPECT_FALSE(platform::widgets::isWidgetAccentable(*b));
                }
                for (const Node* s2 : shapes(d->root())) {
                    const auto& sd = s2->as<ShapeData>();
                    if (sd.shape.kind == Shape::Kind::circle && sd.fill && s2->frame.width == 7) {
                        EXPECT_TRUE(platform::widgets::isWidgetAccentable(*s2)) << name;
                    }
                    if (sd.shape.kind == Shape::Kind::rectangle && sd.fill) {
                        EXPECT_EQ(*sd.fill->color(), Color::primary.opacity(0.25)) << name;
                    }
                }
            }
}

}  // namespace
