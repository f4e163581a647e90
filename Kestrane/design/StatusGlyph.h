#pragma once
// A 40-point disc that shows whether the guard is on: a closed ring on green, or an open ring on grey.
#include "platform/ui/View.h"

namespace vestagon {

struct StatusGlyph {
    bool on = false;

    platform::ui::View body() const;
};

}  // namespace vestagon
