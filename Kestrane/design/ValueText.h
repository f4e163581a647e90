#pragma once
// A plain value at the trailing edge of a row.
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct ValueText {
    std::string text;

    platform::ui::View body() const;
};

}  // namespace vestagon
