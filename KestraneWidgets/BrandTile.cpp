#include "KestraneWidgets/BrandTile.h"

#include "KestraneWidgets/MarkGlyph.h"
#include "shared/Theme.h"

using namespace platform::ui;

namespace vestagon {

View BrandTile::body(ViewContext& ctx) const {
    auto shape = [this] { return RoundedRectangle(0.225 * size, true); };
    View tile = ctx.environment().colorScheme == ColorScheme::dark
                    ? shape().fill(Color::rgb(0x0B0B0C)).overlay(shape().strokeBorder(Theme::cardEdge, 1))
                    : shape().fill(ShapeStyle(Theme::brandGradient.get()));
    return ZStack({tile, MarkGlyph{0.5 * size, true, Color::white, Theme::danger}})
        .frame(size, size)
        .accessibilityHidden(true);
}

}  // namespace vestagon
