#pragma once
// The brand's colour and font tokens. Each colour holds its light and its dark sRGB value; which one is
// drawn follows the colour scheme of the view drawing it, so one token serves both appearances.
#include <string_view>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "shared/JakartaWeight.h"
#include "shared/Lazy.h"

namespace vestagon {

struct Theme {
    Theme() = delete;
    using Color = platform::ui::Color;
    using Font = platform::ui::Font;
    using TextStyle = platform::ui::TextStyle;

    /// Window and sheet background.
    static constexpr Color ground = Color::dynamic(0xF4F6FB, 0x0B0B0C);
    /// Fill of cards, panels and capsules.
    static constexpr Color card = Color::dynamic(0xFFFFFF, 0x1A1A1C);
    /// Borders of cards, the off track of the brand switch, dividers.
    static constexpr Color cardEdge = Color::dynamic(0xE3E8F2, 0x2A2A2E);
    /// Main text.
    static constexpr Color ink = Color::dynamic(0x0B1220, 0xFFFFFF);
    /// Secondary text.
    static constexpr Color inkSoft = Color::dynamic(0x5B6475, 0x9E9EA3);
    /// Filled buttons, the on track, links, labels.
    static constexpr Color accent = Color::dynamic(0x1F5BFF, 0xFF5B2E);
    /// Text and symbols drawn on the accent.
    static constexpr Color raised = Color::dynamic(0xFFFFFF, 0x0B0B0C);
    /// Problem texts and warning symbols.
    static constexpr Color danger = Color::dynamic(0xFF4438, 0xFF5B2E);
    /// Shadow of cards: a faint ink in light appearance, nothing in dark.
    static constexpr Color shadow{platform::ui::RGBA::hex(0x0B1220, 0.06), platform::ui::RGBA{0, 0, 0, 0}};
    /// Placeholder behind photos, clips and thumbnails.
    static constexpr Color hairline = Color::dynamic(0xDDE3EE, 0x202127);
    /// Shapes and symbols drawn on the hairline (a locked photo's lock, the placeholder figure).
    static constexpr Color track = Color::dynamic(0xB3BED2, 0x3A3D47);

    /// Blue to violet from the top-leading to the bottom-trailing corner, the same in both appearances.
    static const Lazy<platform::ui::LinearGradient> brandGradient;

    static const Lazy<Font> displayFont;
    static const Lazy<Font> titleFont;
    static const Lazy<Font> bodyFont;
    static const Lazy<Font> bodyBoldFont;
    static const Lazy<Font> bodySemiBoldFont;
    static const Lazy<Font> subheadFont;
    static const Lazy<Font> captionFont;
    static const Lazy<Font> captionBoldFont;
};

/// Whether an appearance draws dark: its best match between "Aqua" and "DarkAqua" is the dark one. Names of
/// the vibrant and high-contrast variants follow their base; a name that matches neither counts as light.
bool isDarkAppearance(std::string_view appearanceName);

}  // namespace vestagon
