#pragma once
// The second button of a screen: the title in bold ink on the capsule background, 44 high, full width; with
// a symbol, the symbol 8 points before the title.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct SecondaryButton {
    std::string title;
    std::function<void()> action = nullptr;
    std::optional<std::string> systemImage = std::nullopt;

    platform::ui::View body() const;
};

}  // namespace vestagon
