#pragma once
// The note over an unlock photo, or in its place, when the photo is missing or dark: a dark band across the
// bottom of a photo, or the sentence centred in the empty photo area; smaller in tiles.
#include <string>

#include "platform/ui/View.h"

namespace vestagon {

struct PhotoProblemNote {
    std::string text;
    /// Over a photo (a band) rather than in its place.
    bool overPhoto = false;
    /// Tile size rather than detail size.
    bool compact = false;

    platform::ui::View body() const;
};

}  // namespace vestagon
