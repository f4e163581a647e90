#pragma once
// The colour and font tokens of the advanced window's panes and the small view parts that Theme does not
// have: the status colours, the panes' ground and the panes' smaller type. A token Theme has is used from
// Theme, never named again here.
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "shared/Lazy.h"
#include "shared/Theme.h"  // Palette users draw with Theme as well

namespace vestagon {

struct Palette {
    Palette() = delete;
    using Color = platform::ui::Color;
    using Font = platform::ui::Font;

    static constexpr Color green = Color::dynamic(0x34C759, 0x30D158);
    static constexpr Color orange = Color::dynamic(0xFF9500, 0xFF9F0A);
    static constexpr Color blue = Color::dynamic(0x1F5BFF, 0x3D78FF);
    static constexpr Color red = Color::dynamic(0xFF4438, 0xFF5A4F);
    static constexpr Color grey = Color::dynamic(0x8E8E93, 0x98989D);
    /// Background of the advanced window's panes.
    static constexpr Color ground = Color::dynamic(0xECEEF5, 0x141416);
    /// The attention state in the panes.
    static constexpr Color attention = orange;
    /// The ready state in the panes.
    static constexpr Color ready = green;

    static const Lazy<Font> titleFont;
    static const Lazy<Font> title3Font;
    static const Lazy<Font> subheadBoldFont;
    static const Lazy<Font> captionFont;
    static const Lazy<Font> caption2Font;
    static const Lazy<Font> caption2BoldFont;
};

}  // namespace vestagon
