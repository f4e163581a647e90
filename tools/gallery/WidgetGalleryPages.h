#pragma once
// The gallery's pages of the status widget: the families as the widget host draws them, and its brand
// components in both rendering modes.
#include <vector>

#include "tools/gallery/GalleryPages.h"

namespace gallery {

std::vector<Section> widgetSections();

}  // namespace gallery
