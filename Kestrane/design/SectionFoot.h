#pragma once
// The footnote under a group.
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct SectionFoot {
    std::string text;

    platform::ui::View body() const;
};

}  // namespace vestagon
