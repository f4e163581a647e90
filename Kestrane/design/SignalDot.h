#pragma once
// A round status dot. While pulsing, a ring grows from the dot to 2.6 times its size and fades, over and
// over.
#include "platform/ui/View.h"

namespace vestagon {

struct SignalDot {
    double size = 8;
    bool pulsing = false;
    platform::ui::Color color;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
