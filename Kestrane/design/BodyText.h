#pragma once
// Body text: 15-point medium brand text in soft ink (white at 88 % on the brand gradient), 3 points between
// lines; it wraps onto as many lines as it needs.
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct BodyText {
    std::string text;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
