#pragma once
// A screen's headline: 34-point extra-bold brand text, in ink, or white on the brand gradient; it wraps onto
// as many lines as it needs.
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct Headline {
    std::string text;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
