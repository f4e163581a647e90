#include "Kestrane/design/SectionFoot.h"

#include "shared/Palette.h"

namespace vestagon {

using namespace platform::ui;

View SectionFoot::body() const {
    return Text(text)
        .font(Palette::caption2Font)
        .foregroundColor(Theme::inkSoft)
        .fixedSize(false, true)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .padding(Edge::horizontal, 2)
        .padding(Edge::top, 6);
}

}  // namespace vestagon
