#pragma once
// The title above a group, with an optional link on the right.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct SectionHead {
    std::string title;
    std::optional<std::string> link = std::nullopt;
    std::function<void()> open = nullptr;

    platform::ui::View body() const;
};

}  // namespace vestagon
