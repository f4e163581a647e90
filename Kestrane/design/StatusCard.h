#pragma once
// A card with a small label over its content: on the brand gradient with white text in light appearance,
// a plain card with an accent label in dark.
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct StatusCard {
    std::string label;
    platform::ui::View content;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
