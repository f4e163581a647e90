#include "Kestrane/design/SectionHead.h"

#include "shared/Palette.h"

namespace vestagon {

using namespace platform::ui;

View SectionHead::body() const {
    View linkButton = when(link.has_value(), [&] {
        return Button(Text(*link).font(Palette::captionFont).foregroundColor(Theme::accent), open)
            .buttonStyle(ButtonStyle::plain);
    });
    return HStack(VAlign::firstTextBaseline, {Text(title)
                                                  .font(Palette::subheadBoldFont)
                                                  .foregroundColor(Theme::ink)
                                                  .accessibilityAddTraits(traitHeader),
                                              Spacer(), linkButton})
        .padding(Edge::horizontal, 2)
        .padding(Edge::bottom, 6);
}

}  // namespace vestagon
