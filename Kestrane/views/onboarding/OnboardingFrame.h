#pragma once
// What the onboarding screens share: the 460-wide column padded 28 on every side over the ground colour,
// the brand field box, and the red failure line.
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct OnboardingFrame {
    static constexpr double width = 460;
    static constexpr double margin = 28;

    /// `column` (leading, no spacing) in the screen's frame.
    static platform::ui::View screen(const platform::ui::View& column);
    /// A text or secure field without border: body font in ink, 16 in from both sides, in a 44-high card box
    /// of corner radius 16 with a 1-point edge.
    static platform::ui::View field(const platform::ui::View& field);
    /// A menu picker drawn as the fields are: the same box, its choice in the body font, spanning the width.
    static platform::ui::View picker(const platform::ui::View& picker);
    /// A failure sentence in the caption font and the danger colour, wrapping.
    static platform::ui::View failure(const std::string& text);
    /// A caption in soft ink, wrapping.
    static platform::ui::View caption(const std::string& text);
};

}  // namespace vestagon
