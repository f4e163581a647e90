#include "Kestrane/views/vault/ExplainerPoint.h"

#include "Kestrane/design/SignalDot.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View ExplainerPoint::body() const {
    View heading = title ? Text(*title).font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink).fixedSize(false, true)
                         : EmptyView();
    View line = Text(text)
                    .font(title ? Theme::subheadFont : Theme::bodyFont)
                    .foregroundColor(Theme::inkSoft)
                    .fixedSize(false, true);
    return HStack(
        VAlign::top, 14,
        {View(SignalDot{8, false, Theme::accent}).padding(Edge::top, 6), VStack(HAlign::leading, 4, {heading, line})});
}

}  // namespace vestagon
