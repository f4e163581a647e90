#include "Kestrane/design/SecondaryButton.h"

#include "Kestrane/design/Backgrounds.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View SecondaryButton::body() const {
    View text = Text(title);
    if (systemImage) text = HStack(VAlign::center, 8, {SystemImage(*systemImage), text});
    View label = text.font(Theme::bodyBoldFont)
                     .foregroundColor(Theme::ink)
                     .frame({.maxWidth = infinity})
                     .frame({.height = 44})
                     .background(capsuleBackground());
    return Button(label, action).buttonStyle(ButtonStyle::plain);
}

}  // namespace vestagon
