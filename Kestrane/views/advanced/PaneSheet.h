#pragma once
// The frame of every sheet a pane of the advanced window opens: the content above a rule and a Done bar.
// Done, or Escape, closes the sheet through the environment's dismiss action. The sheet has no size of its
// own; its content sets it. The owner's stored appearance is applied to the whole sheet.
#include <functional>

#include "platform/ui/View.h"

namespace vestagon {

struct PaneSheet {
    std::function<platform::ui::View()> content;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
