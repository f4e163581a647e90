#pragma once
// The "Update Vestagon" window's content: why this build must be updated and the one button that does it
// (the window's default button). The window manager supplies the action.
#include <functional>

#include "platform/ui/View.h"

namespace vestagon {

struct UpdateRequiredView {
    std::function<void()> update = nullptr;

    platform::ui::View body() const;
};

}  // namespace vestagon
