#pragma once
// The Settings window's sheet frame: the page above a hairline and a row with "Done" (also Escape), which
// closes the sheet through the environment's dismiss action. The home view shows every setting page in it.
#include "platform/ui/View.h"

namespace vestagon {

struct DoneSheet {
    platform::ui::View content;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
