#pragma once
// The extras screens as the gallery shows them: each pure layout in a state worth looking at, at the size
// its window or sheet gives it. The ui tests of the extras screens write the same pictures.
#include <vector>

#include "tools/gallery/GalleryPages.h"

namespace gallery {

/// One Section per screen state; `content` is the whole screen on the window ground.
std::vector<Section> extrasScreens();

}  // namespace gallery
