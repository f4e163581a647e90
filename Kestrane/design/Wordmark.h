#pragma once
// The product's word mark: the brand mark beside the product word.
#include "platform/ui/View.h"

namespace vestagon {

struct Wordmark {
    platform::ui::View body() const;
};

}  // namespace vestagon
