#pragma once
// A pill button of the widget that opens one of its links: 32 high, as wide as offered, the title on one
// line shrinking to 80 % before it is cut. Filled for the main action (joining the accent group), outlined
// otherwise. It runs nothing of its own: a click opens `url` through the host. Read as its title.
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct WidgetButton {
    std::string title;
    bool filled;
    std::string url;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
