#pragma once
// The second button of a screen: the title in bold ink on the capsule background, 44 high, full width.
#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct SecondaryButton {
    std::string title;
    std::function<void()> action = nullptr;

    platform::ui::View body() const;
};

}  // namespace vestagon
