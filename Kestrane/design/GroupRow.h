#pragma once
// The standard row of a group: optional symbol, title, optional second line, trailing content, optional
// chevron; with an action the whole row is one button.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct GroupRow {
    std::optional<std::string> symbol = std::nullopt;
    std::string title;
    std::optional<std::string> sub = std::nullopt;
    bool chevron = false;
    std::function<void()> action = nullptr;
    platform::ui::View trailing = platform::ui::EmptyView();

    platform::ui::View body() const;
};

}  // namespace vestagon
