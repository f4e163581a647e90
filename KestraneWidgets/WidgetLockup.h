#pragma once
// The lockup at the head of every widget family: the mark (the brand tile in full colour, a plain accentable
// mark otherwise) and the wordmark "Vestagon", read by screen readers as the wordmark alone.
#include "platform/ui/View.h"

namespace vestagon {

struct WidgetLockup {
    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
