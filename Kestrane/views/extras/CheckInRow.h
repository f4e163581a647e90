#pragma once
// The settings card on which the owner chooses the idle check-in time: Off, 5, 10, 15 or 30 minutes as a
// segmented choice with the current one marked. Every press calls `set`, the marked one's included.
#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct CheckInRow {
    int minutes = 0;
    std::function<void(int)> set = nullptr;

    /// "Off" for 0, else "<n> min".
    static std::string label(int minutes);

    platform::ui::View body() const;
};

}  // namespace vestagon
