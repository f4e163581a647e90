#include "Kestrane/design/ValueText.h"

#include "shared/Palette.h"

namespace vestagon {

using namespace platform::ui;

View ValueText::body() const {
    return Text(text).font(Theme::subheadFont).foregroundColor(Theme::inkSoft).lineLimit(1);
}

}  // namespace vestagon
