#include "Kestrane/design/PrimaryButton.h"

#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View PrimaryButton::body() const {
    View label = Text(title)
                     .font(Theme::bodyBoldFont)
                     .foregroundColor(Theme::raised)
                     .frame({.maxWidth = infinity})
                     .frame({.height = 44})
                     .background(Capsule().fill(Theme::accent).opacity(disabled ? 0.4 : 1.0));
    // The button that goes on: the keyboard focus starts on it where there is no field to fill.
    return Button(label, action).buttonStyle(ButtonStyle::plain).disabled(disabled).defaultFocus();
}

}  // namespace vestagon
