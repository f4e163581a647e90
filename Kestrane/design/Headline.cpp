#include "Kestrane/design/Headline.h"

#include "Kestrane/design/OnBrandGradient.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View Headline::body(ViewContext& ctx) const {
    return Text(text)
        .font(Theme::displayFont)
        .tracking(-0.8)
        .foregroundColor(onGradient(ctx.environment()) ? Color::white : Theme::ink)
        .fixedSize(false, true)
        .accessibilityAddTraits(traitHeader);
}

}  // namespace vestagon
