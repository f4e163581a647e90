#pragma once
// The thumbnail of an unlock photo: the photo filling its frame, a lock when the photo is behind the owner
// check, or the bare placeholder; clipped to a rounded rectangle of `radius`.
#include <optional>

#include "platform/ui/Bitmap.h"
#include "platform/ui/View.h"

namespace vestagon {

struct SmallPhoto {
    std::optional<platform::ui::Bitmap> image = std::nullopt;
    bool locked = false;
    double width = 0;
    double height = 0;
    double radius = 0;
    /// A photo still on its way (a live picture), drawn in place of `image`.
    std::optional<platform::ui::View> coming = std::nullopt;

    platform::ui::View body() const;
};

}  // namespace vestagon
