#pragma once
// A tile carrying the application's mark: a blue rounded square with a white ring around a red dot.
#include "platform/ui/View.h"

namespace vestagon {

struct MarkTile {
    platform::ui::View body() const;
};

}  // namespace vestagon
