#include "Kestrane/design/StateWord.h"

#include "shared/Palette.h"

namespace vestagon {

using namespace platform::ui;

View StateWord::body() const {
    auto symbol = [](const char* name, Color color) {
        return SystemImage(name).font(Font::system(13, FontWeight::semibold)).foregroundColor(color);
    };
    View mark = tone == ReadinessTone::ready       ? View(symbol("checkmark.circle.fill", Palette::green))
                : tone == ReadinessTone::attention ? View(symbol("exclamationmark.triangle.fill", Palette::orange))
                                                   : EmptyView();
    Color textColor = tone == ReadinessTone::attention ? Palette::orange : Theme::inkSoft;
    return HStack(VAlign::center, 5,
                  {mark, Text(text).font(Theme::subheadFont).foregroundColor(textColor).lineLimit(1)});
}

}  // namespace vestagon
