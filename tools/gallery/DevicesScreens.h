#pragma once
// The advanced window's devices and account panes as the gallery shows them: the devices pane with the
// history locked and open, and the account pane signed out, signed in, while a deletion runs, and with its
// deletion dialog up. The advanced window's ui tests write the same pictures.
#include <vector>

#include "tools/gallery/GalleryPages.h"

namespace gallery {

std::vector<Section> devicesScreens();

}  // namespace gallery
