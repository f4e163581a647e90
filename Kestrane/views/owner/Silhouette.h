#pragma once
// The placeholder figure of a card without a photo: a head and the top of the shoulders, the rest of the
// shoulders cut off by the card's edge. Hidden from accessibility; the card's label speaks for it.
#include "platform/ui/View.h"

namespace vestagon {

struct Silhouette {
    platform::ui::View body() const;
};

}  // namespace vestagon
