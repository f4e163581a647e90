#pragma once
// A small button of a row: accent-filled when prominent, else the card fill with an edge.
#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct SmallButton {
    std::string title;
    bool prominent = false;
    std::function<void()> action = nullptr;

    platform::ui::View body() const;
};

}  // namespace vestagon
