#include "Kestrane/design/QuietButton.h"

#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View QuietButton::body() const {
    View label = Text(title)
                     .font(customFont(TextStyle::callout, JakartaWeight::semiBold, 14))
                     .foregroundColor(Theme::inkSoft)
                     .frame({.maxWidth = infinity})
                     .frame({.height = 40});
    return Button(label, action).buttonStyle(ButtonStyle::plain).keyboardShortcut(shortcut);
}

}  // namespace vestagon
