#pragma once
// The unlock history's screens as the gallery shows them: the advanced window's Unlocks pane (its proof
// screen, the list with a detail, the clip's popover, no unlocks) and the simple view's history window
// (locked, open, empty, and its detail with and without a clip). The ui tests write the same pictures.
#include <vector>

#include "tools/gallery/GalleryPages.h"

namespace gallery {

std::vector<Section> historyScreens();

}  // namespace gallery
