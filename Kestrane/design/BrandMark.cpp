#include "Kestrane/design/BrandMark.h"

#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View BrandMark::body(ViewContext& ctx) const {
    bool dark = ctx.environment().colorScheme == ColorScheme::dark;
    double s = size;
    View tile = dark ? ZStack({RoundedRectangle(0.225 * s).fill(Color::rgb(0x0B0B0C)),
                               RoundedRectangle(0.225 * s).strokeBorder(Theme::cardEdge, 1)})
                     : RoundedRectangle(0.225 * s).fill(Theme::brandGradient);
    return ZStack({tile, Circle().strokeBorder(Color::white, 0.07 * s).frame(0.5 * s, 0.5 * s),
                   Circle().fill(Color::rgb(dark ? 0xFF5B2E : 0xFF4438)).frame(0.2 * s, 0.2 * s)})
        .frame(s, s)
        .accessibilityHidden(true);
}

}  // namespace vestagon
