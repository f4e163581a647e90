#include "Kestrane/views/extras/ExtrasSwitchRow.h"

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
                         extrasWrappedText(detail, Theme::subheadFont, Theme::inkSoft)});
    return Toggle(label, value).toggleStyle(BrandSwitchStyle{}).padding(20);
}

View extrasCardRule() { return Rectangle().fill(Theme::cardEdge).frame({.height = 1}).padding(Edge::horizontal, 20); }

View extrasWrappedText(const std::string& text, const Font& font, const Color& color) {
    return Text(text).font(font).foregroundColor(color).fixedSize(false, true);
}

}  // namespace vestagon
