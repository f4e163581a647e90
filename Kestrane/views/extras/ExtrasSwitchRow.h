#pragma once
// A switch with a title and a line of explanation under it, in the brand switch style; the alarm settings
// and the unlock log use it. The row shows `isOn` and never changes it: flipping only hands the new value
// to `set`.
#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct ExtrasSwitchRow {
    std::string title;
    std::string detail;
    bool isOn = false;
    std::function<void(bool)> set = nullptr;

    platform::ui::View body() const;
};

/// The 1-point rule between the rows of a card, inset 20 points at both sides.
platform::ui::View extrasCardRule();
/// Text in `font` and `color` that wraps to the width it is given and grows downwards.
platform::ui::View extrasWrappedText(const std::string& text, const platform::ui::Font& font,
                                     const platform::ui::Color& color);

}  // namespace vestagon
