#pragma once
// The two-segment "Advanced" / "Simple" control of the view mode, in the home list and in the advanced
// window's sidebar. It shows `advanced` and calls `set` on every tap, the selected segment's included: the
// caller decides what a tap on the current mode means.
#include <functional>

#include "platform/ui/View.h"

namespace vestagon {

struct ViewSwitch {
    bool advanced = true;
    std::function<void(bool advanced)> set = nullptr;

    platform::ui::View body() const;
};

}  // namespace vestagon
