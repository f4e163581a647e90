#include "Kestrane/design/MarkTile.h"

#include "shared/Palette.h"

namespace vestagon {

using namespace platform::ui;

View MarkTile::body() const {
    return ZStack({RoundedRectangle(5.5).fill(Palette::blue), Circle().strokeBorder(Color::white, 1.5).frame(11, 11),
                   Circle().fill(Palette::red).frame(4, 4)})
        .frame(20, 20)
        .accessibilityHidden(true);
}

}  // namespace vestagon
