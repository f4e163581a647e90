#pragma once
// The answer to an update check the owner asked for, shown in a window where the desktop has no
// notification server to show it: the one line, and OK (the window's default button), which closes it.
#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct UpdateAnswerView {
    std::string line;
    std::function<void()> close = nullptr;

    platform::ui::View body() const;
};

}  // namespace vestagon
