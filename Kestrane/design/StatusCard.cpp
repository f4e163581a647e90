#include "Kestrane/design/StatusCard.h"

#include "Kestrane/design/OnBrandGradient.h"
#include "Kestrane/design/SignalDot.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View StatusCard::body(ViewContext& ctx) const {
    bool g = ctx.environment().colorScheme != ColorScheme::dark;
    Color mark = g ? Color::white : Theme::accent;
    View header = HStack(
        VAlign::center, 8,
        {SignalDot{9, true, mark}, Text(label).font(Theme::captionBoldFont).tracking(1.6).foregroundColor(mark)});
    View back = g ? RoundedRectangle(24).fill(Theme::brandGradient).shadow(Color::rgb(0x1F5BFF, 0.25), 12, 0, 8)
                  : ZStack({RoundedRectangle(24).fill(Theme::card),
                            RoundedRectangle(24).strokeBorder(Theme::cardEdge, 1)});
    return VStack(HAlign::leading, 14, {header, content})
        .padding(22)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(back)
        .environment<OnBrandGradientKey>(g);
}

}  // namespace vestagon
