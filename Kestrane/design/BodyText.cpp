#include "Kestrane/design/BodyText.h"

#include "Kestrane/design/OnBrandGradient.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View BodyText::body(ViewContext& ctx) const {
    return Text(text)
        .font(Theme::bodyFont)
        .foregroundColor(onGradient(ctx.environment()) ? Color::white.opacity(0.88) : Theme::inkSoft)
        .lineSpacing(3)
        .fixedSize(false, true);
}

}  // namespace vestagon
