#pragma once
// The drawn brand mark: a ring stroked inside its edge, 0.14 of the size wide, with an optional centre dot
// 0.4 of the size across. Exactly size x size; hidden from accessibility.
#include "platform/ui/View.h"

namespace vestagon {

struct MarkGlyph {
    double size;
    bool lit;
    platform::ui::ShapeStyle ring;
    platform::ui::ShapeStyle dot;

    platform::ui::View body() const;
};

}  // namespace vestagon
