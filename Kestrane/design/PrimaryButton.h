#pragma once
// The main call to action: the title in bold on an accent capsule, 44 high, as wide as offered. While
// disabled the capsule is dimmed to 40 % and the button ignores clicks; the title keeps its colour.
#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct PrimaryButton {
    std::string title;
    bool disabled = false;
    std::function<void()> action = nullptr;

    platform::ui::View body() const;
};

}  // namespace vestagon
