#include <gtest/gtest.h>

#include "shared/JakartaWeight.h"
#include "shared/Palette.h"
#include "shared/ShortDateTime.h"
#include "shared/TextLocale.h"
#include "shared/Theme.h"

using namespace vestagon;
using platform::ui::Color;
using platform::ui::ColorScheme;
using platform::ui::Font;
using platform::ui::FontWeight;
using platform::ui::RGBA;
using platform::ui::TextStyle;

namespace {

struct ColorCase {
    const char* name;
    Color token;
    std::uint32_t light;
    std::uint32_t dark;
};

TEST(ThemeTest, EveryColourTokenHasItsLightAndDarkValue) {
    const std::vector<ColorCase> cases = {
        {"Theme.ground", Theme::ground, 0xF4F6FB, 0x0B0B0C},
        {"Theme.card", Theme::card, 0xFFFFFF, 0x1A1A1C},
        {"Theme.cardEdge", Theme::cardEdge, 0xE3E8F2, 0x2A2A2E},
        {"Theme.ink", Theme::ink, 0x0B1220, 0xFFFFFF},
        {"Theme.inkSoft", Theme::inkSoft, 0x5B6475, 0x9E9EA3},
        {"Theme.accent", Theme::accent, 0x1F5BFF, 0xFF5B2E},
        {"Theme.raised", Theme::raised, 0xFFFFFF, 0x0B0B0C},
        {"Theme.danger", Theme::danger, 0xFF4438, 0xFF5B2E},
        {"Theme.hairline", Theme::hairline, 0xDDE3EE, 0x202127},
        {"Theme.track", Theme::track, 0xB3BED2, 0x3A3D47},
        {"Palette.green", Palette::green, 0x34C759, 0x30D158},
        {"Palette.orange", Palette::orange, 0xFF9500, 0xFF9F0A},
        {"Palette.blue", Palette::blue, 0x1F5BFF, 0x3D78FF},
        {"Palette.red", Palette::red, 0xFF4438, 0xFF5A4F},
        {"Palette.grey", Palette::grey, 0x8E8E93, 0x98989D},
        {"Palette.ground", Palette::ground, 0xECEEF5, 0x141416},
        {"Palette.attention", Palette::attention, 0xFF9500, 0xFF9F0A},
        {"Palette.ready", Palette::ready, 0x34C759, 0x30D158},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.token.resolve(ColorScheme::light), RGBA::hex(c.light));
        EXPECT_EQ(c.token.resolve(ColorScheme::dark), RGBA::hex(c.dark));
    }
    // The card shadow is a faint ink in light appearance and nothing at all in dark.
    EXPECT_EQ(Theme::shadow.resolve(ColorScheme::light), RGBA::hex(0x0B1220, 0.06));
    EXPECT_EQ(Theme::shadow.resolve(ColorScheme::dark).a, 0);
    // The brand gradient: two even stops, top-leading to bottom-trailing, the same in both appearances.
    const platform::ui::LinearGradient& g = Theme::brandGradient;
    ASSERT_EQ(g.stops.size(), 2U);
    EXPECT_EQ(g.stops[0].color, Color::rgb(0x1F5BFF));
    EXPECT_EQ(g.stops[1].color, Color::rgb(0x7B4DFF));
    EXPECT_EQ(g.stops[1].location, 1);
    EXPECT_EQ(g.start, platform::ui::UnitPoint::topLeading);
    EXPECT_EQ(g.end, platform::ui::UnitPoint::bottomTrailing);
}

TEST(ThemeTest, FontTokensAreTheBrandFaceAtTheirWeightSizeAndStyle) {
    struct FontCase {
        const char* name;
        const Lazy<Font>& token;
        JakartaWeight weight;
        double size;
        TextStyle style;
    };
    const std::vector<FontCase> cases = {
        {"displayFont", Theme::displayFont, JakartaWeight::extraBold, 34, TextStyle::largeTitle},
        {"titleFont", Theme::titleFont, JakartaWeight::bold, 24, TextStyle::title},
        {"bodyFont", Theme::bodyFont, JakartaWeight::medium, 15, TextStyle::body},
        {"bodyBoldFont", Theme::bodyBoldFont, JakartaWeight::bold, 15, TextStyle::body},
        {"bodySemiBoldFont", Theme::bodySemiBoldFont, JakartaWeight::semiBold, 15, TextStyle::body},
        {"subheadFont", Theme::subheadFont, JakartaWeight::medium, 13, TextStyle::subheadline},
        {"captionFont", Theme::captionFont, JakartaWeight::regular, 12, TextStyle::caption},
        {"captionBoldFont", Theme::captionBoldFont, JakartaWeight::bold, 12, TextStyle::caption},
        {"Palette.titleFont", Palette::titleFont, JakartaWeight::semiBold, 22, TextStyle::title},
        {"Palette.title3Font", Palette::title3Font, JakartaWeight::semiBold, 15, TextStyle::title3},
        {"Palette.subheadBoldFont", Palette::subheadBoldFont, JakartaWeight::semiBold, 13, TextStyle::subheadline},
        {"Palette.captionFont", Palette::captionFont, JakartaWeight::medium, 12, TextStyle::caption},
        {"Palette.caption2Font", Palette::caption2Font, JakartaWeight::regular, 11, TextStyle::caption2},
        {"Palette.caption2BoldFont", Palette::caption2BoldFont, JakartaWeight::bold, 11, TextStyle::caption2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Font& f = c.token;
        EXPECT_EQ(f, customFont(c.style, c.weight, c.size));
        EXPECT_EQ(f.name, c.weight.fontName());
        EXPECT_EQ(f.size, c.size);
        EXPECT_EQ(f.relativeTo, c.style);
    }
    EXPECT_EQ(customFont(JakartaWeight::bold, 13, TextStyle::subheadline),
              customFont(TextStyle::subheadline, JakartaWeight::bold, 13));
}

TEST(ThemeTest, WeightsAndTheirFaceNames) {
    EXPECT_EQ(JakartaWeight::fromRawValue("Bold"), JakartaWeight::bold);
    EXPECT_EQ(JakartaWeight::fromRawValue("bold"), std::nullopt);
    EXPECT_EQ(JakartaWeight::fromRawValue("Semibold"), std::nullopt);
    EXPECT_EQ(JakartaWeight::extraBold.rawValue(), "ExtraBold");

    // Nothing installed: every weight falls back to the plain name.
    auto none = FontNameTable::probe([](std::string_view) { return false; });
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.fontName(JakartaWeight::semiBold), "PlusJakartaSans-SemiBold");
    // Only the second candidate of bold: that one; both: the first wins.
    auto second = FontNameTable::probe([](std::string_view n) { return n == "PlusJakartaSans-Bold"; });
    EXPECT_EQ(second.fontName(JakartaWeight::bold), "PlusJakartaSans-Bold");
    auto both = FontNameTable::probe(
        [](std::string_view n) { return n == "PlusJakartaSans-Bold" || n == "PlusJakartaSans-Regular_Bold"; });
    EXPECT_EQ(both.fontName(JakartaWeight::bold), "PlusJakartaSans-Regular_Bold");
    EXPECT_EQ(both.fontName(JakartaWeight::regular), "PlusJakartaSans-Regular");
    int probes = 0;
    FontNameTable::probe([&](std::string_view) { return ++probes, false; });
    EXPECT_EQ(probes, 10);
}

TEST(ThemeTest, DarkAppearancesAndTheirVariants) {
    for (const char* name : {"NSAppearanceNameDarkAqua", "NSAppearanceNameVibrantDark",
                             "NSAppearanceNameAccessibilityHighContrastDarkAqua"})
        EXPECT_TRUE(isDarkAppearance(name)) << name;
    for (const char* name : {"NSAppearanceNameAqua", "NSAppearanceNameVibrantLight", "", "Solarized"})
        EXPECT_FALSE(isDarkAppearance(name)) << name;
}

TEST(ThemeTest, ShortDateTimeFollowsThePinnedLocaleAndZone) {
    auto date = platform::Date::fromSince1970(1772546700);  // 2026-03-03 14:05 UTC, a Tuesday
    struct Case {
        const char* locale;
        const char* zone;
        const char* expected;
    };
    for (const auto& c : std::vector<Case>{{"en_GB", "UTC", "Tue, 3 Mar, 14:05"},
                                           {"en_US", "America/New_York", "Tue, Mar 3, 9:05\u202fAM"},
                                           {"de_DE", "Europe/Berlin", "Di., 3. März, 15:05"}}) {
        ScopedTextLocale pin(c.locale, c.zone);
        EXPECT_EQ(shortDateTime(date), c.expected) << c.locale;
    }
}

}  // namespace
