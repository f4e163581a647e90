#pragma once
// A 20 × 20 coloured rounded square with a white symbol, put before the name of a pane.
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct Tile {
    std::string symbol;
    platform::ui::Color color;

    platform::ui::View body() const;
};

}  // namespace vestagon
