#pragma once
// The label of a settings switch: its title and, under it, what it does. Both wrap and keep their height.
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct SettingText {
    std::string title;
    std::string detail;

    platform::ui::View body() const;
};

}  // namespace vestagon
