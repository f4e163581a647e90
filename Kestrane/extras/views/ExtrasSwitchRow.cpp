#include "Kestrane/extras/views/ExtrasSwitchRow.h"

#include "Kestrane/design/BrandSwitchStyle.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View ExtrasSwitchRow::body() const {
    const bool on = isOn;
    Binding<bool> value([on] { return on; },
                        [change = set](bool next) {
                            if (change) change(next);
                        });
    View label = VStack(HAlign::leading, 4,
                        {Text(title).font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink),
                         Text(detail).font(Theme::subheadFont).foregroundColor(Theme::inkSoft).fixedSize(false, true)});
    return Toggle(label, value).toggleStyle(BrandSwitchStyle{}).padding(20);
}

View extrasCardRule() { return Rectangle().fill(Theme::cardEdge).frame({.height = 1}).padding(Edge::horizontal, 20); }

}  // namespace vestagon
