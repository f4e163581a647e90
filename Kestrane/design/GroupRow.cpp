#include "Kestrane/design/GroupRow.h"

#include "shared/Palette.h"

namespace vestagon {

using namespace platform::ui;

View GroupRow::body() const {
    View icon = when(symbol.has_value(), [&] {
        return SystemImage(*symbol)
            .font(Font::system(14, FontWeight::medium))
            .foregroundColor(Theme::inkSoft)
            .frame(16, 16);
    });
    View subLine = when(sub.has_value(), [&] {
        return Text(*sub)
            .font(Palette::caption2Font)
            .foregroundColor(Theme::inkSoft)
            .lineLimit(2)
            .fixedSize(false, true);
    });
    View titles = VStack(HAlign::leading, 1,
                         {Text(title).font(Theme::subheadFont).foregroundColor(Theme::ink).lineLimit(1), subLine})
                      .padding(Edge::vertical, 7);
    View mark = when(chevron, [] {
        return SystemImage("chevron.right")
            .font(Font::system(10, FontWeight::semibold))
            .foregroundColor(Theme::inkSoft.opacity(0.7));
    });
    View content = HStack(VAlign::center, 10, {icon, titles, Spacer(8), trailing, mark})
                       .padding(Edge::leading, 12)
                       .padding(Edge::trailing, 10)
                       .frame({.minHeight = 34});
    if (!action) return content;
    return Button(content, action).buttonStyle(ButtonStyle::plain);
}

}  // namespace vestagon
