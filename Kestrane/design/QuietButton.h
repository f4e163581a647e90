#pragma once
// A low-emphasis button: the title in soft ink, 40 high, full width, no background. With a shortcut the
// key runs it too.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct QuietButton {
    std::string title;
    std::optional<platform::ui::KeyboardShortcut> shortcut = std::nullopt;
    std::function<void()> action = nullptr;

    platform::ui::View body() const;
};

}  // namespace vestagon
