#include "Kestrane/design/Tile.h"

namespace vestagon {

using namespace platform::ui;

View Tile::body() const {
    return ZStack({RoundedRectangle(5.5).fill(color),
                   SystemImage(symbol).font(Font::system(11, FontWeight::semibold)).foregroundColor(Color::white)})
        .frame(20, 20)
        .accessibilityHidden(true);
}

}  // namespace vestagon
