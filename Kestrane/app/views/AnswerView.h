#pragma once
// A tray item's answer (an update check, a page the browser could not open), shown in a window where the
// desktop has no notification server to show it: the one line, and OK (the window's default button), which
// closes it.
#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct AnswerView {
    std::string line;
    std::function<void()> close = nullptr;

    platform::ui::View body() const;
};

}  // namespace vestagon
