#include "KestraneWidgets/MarkGlyph.h"

using namespace platform::ui;

namespace vestagon {

View MarkGlyph::body() const {
    return ZStack(
               {Circle().strokeBorder(ring, 0.14 * size), when(lit, Circle().fill(dot).frame(0.4 * size, 0.4 * size))})
        .frame(size, size)
        .accessibilityHidden(true);
}

}  // namespace vestagon
