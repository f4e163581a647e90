#include "Kestrane/design/ViewSwitch.h"

#include "shared/JakartaWeight.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View ViewSwitch::body() const {
    auto segment = [this](const char* title, bool value) {
        const bool selected = advanced == value;
        View face = Text(title)
                        .font(customFont(JakartaWeight::semiBold, 13, TextStyle::subheadline))
                        .foregroundColor(selected ? Theme::raised : Theme::ink)
                        .frame({.height = 26, .maxWidth = infinity})
                        .background(selected ? View(RoundedRectangle(8).fill(Theme::accent)) : EmptyView());
        return Button(face,
                      [value, change = set] {
                          if (change) change(value);
                      })
            .buttonStyle(ButtonStyle::plain)
            .accessibilityAddTraits(selected ? std::uint32_t{traitSelected} : 0u);
    };
    return HStack(VAlign::center, 2, {segment("Advanced", true), segment("Simple", false)})
        .padding(2)
        .background(
            ZStack({RoundedRectangle(10).fill(Theme::card), RoundedRectangle(10).strokeBorder(Theme::cardEdge, 1)}))
        .accessibilityElement(AccessibilityChildren::contain);
}

}  // namespace vestagon
