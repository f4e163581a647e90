#include "Kestrane/views/settings/SettingText.h"

#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View SettingText::body() const {
    return VStack(HAlign::leading, 4,
                  {Text(title).font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink).fixedSize(false, true),
                   Text(detail).font(Theme::subheadFont).foregroundColor(Theme::inkSoft).fixedSize(false, true)});
}

}  // namespace vestagon
