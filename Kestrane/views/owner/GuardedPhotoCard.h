#pragma once
// The photo of the guarded window: the photo filling the card, or the placeholder figure without one, on
// the hairline colour, clipped to a rounded rectangle of 26.
#include <optional>

#include "platform/ui/Bitmap.h"
#include "platform/ui/View.h"

namespace vestagon {

struct GuardedPhotoCard {
    std::optional<platform::ui::Bitmap> image = std::nullopt;
    /// The photo was taken for an opening rather than for the unlock.
    bool ofOpening = false;

    platform::ui::View body() const;
};

}  // namespace vestagon
