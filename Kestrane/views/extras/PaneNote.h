#pragma once
// One sentence in place of a pane's content: centred, at most 360 points wide, 120 points below the top.
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct PaneNote {
    std::string text;

    platform::ui::View body() const;
};

}  // namespace vestagon
