#pragma once
// A 40-point disc that shows whether the guard is on: a closed ring on green, or an open ring on grey; a guard
// on that needs attention has its closed ring on the attention colour, never the healthy green.
#include "platform/ui/View.h"

namespace vestagon {

struct StatusGlyph {
    bool on = false;
    /// While on: something keeps the guard from working as it should.
    bool attention = false;

    platform::ui::View body() const;
};

}  // namespace vestagon
