#pragma once
// The drawn brand mark: a rounded tile (the brand gradient, or near-black with an edge in dark appearance)
// with a white ring around a red dot. Every length follows `size`.
#include "platform/ui/View.h"

namespace vestagon {

struct BrandMark {
    double size = 24;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
