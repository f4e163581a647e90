#include "Kestrane/views/extras/PaneNote.h"

#include "shared/Palette.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View PaneNote::body() const {
    return Text(text)
        .font(Theme::subheadFont)
        .foregroundColor(Theme::inkSoft)
        .multilineTextAlignment(TextAlignment::center)
        .fixedSize(false, true)
        .frame({.maxWidth = 360})
        .frame({.maxWidth = infinity})
        .padding(Edge::top, 120);
}

}  // namespace vestagon
