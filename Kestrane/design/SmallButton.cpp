#include "Kestrane/design/SmallButton.h"

#include "shared/Palette.h"

namespace vestagon {

using namespace platform::ui;

View SmallButton::body() const {
    View back = prominent ? View(RoundedRectangle(7).fill(Theme::accent))
                          : ZStack({RoundedRectangle(7).fill(Theme::card),
                                    RoundedRectangle(7).strokeBorder(Theme::cardEdge, 1)});
    View label = Text(title)
                     .font(Theme::subheadFont)
                     .foregroundColor(prominent ? Theme::raised : Theme::ink)
                     .lineLimit(1)
                     .padding(Edge::horizontal, 11)
                     .frame({.height = 24})
                     .background(back);
    return Button(label, action).buttonStyle(ButtonStyle::plain);
}

}  // namespace vestagon
