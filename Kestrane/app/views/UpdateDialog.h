#pragma once
// The frame the small update and answer windows share: their lines, then one button that is the window's
// default button, inside the window's margin on its ground, in the program's appearance.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace vestagon {

struct UpdateDialog {
    std::vector<platform::ui::View> lines;
    std::string button;
    std::function<void()> action = nullptr;
    /// The space above the button.
    double buttonGap = 20;
    double width = 380;

    platform::ui::View body() const;
};

}  // namespace vestagon
