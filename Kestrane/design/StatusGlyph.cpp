#include "Kestrane/design/StatusGlyph.h"

#include "shared/Palette.h"

namespace vestagon {

using namespace platform::ui;

View StatusGlyph::body() const {
    StrokeStyle line{2.5, LineCap::round, LineJoin::miter, 10};
    Color ground = !on ? Theme::inkSoft.opacity(0.45) : attention ? Palette::attention : Palette::green;
    return ZStack({Circle().fill(ground).frame(40, 40),
                   Circle().trim(0, on ? 1.0 : 0.78).stroke(Color::white, line).rotationEffect(-60).frame(20, 20),
                   Circle().fill(Color::white).frame(7, 7)})
        .accessibilityHidden(true);
}

}  // namespace vestagon
