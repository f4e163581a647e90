#pragma once
// The brand tile, the full-colour form of the mark: a rounded square (radius 0.225 of the size) in the
// brand gradient in the light scheme, near-black with a 1-pt edge in the dark one, carrying a white ring
// with a danger-coloured dot half its size. Exactly size x size; hidden from accessibility.
#include "platform/ui/View.h"

namespace vestagon {

struct BrandTile {
    double size;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
