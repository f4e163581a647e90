#pragma once
// The Settings window's pure screens as the gallery shows them: the home list in a few states and the view
// switch. The ui tests of the Settings window write the same pictures beside the screens bound to a store.
#include <vector>

#include "tools/gallery/GalleryPages.h"

namespace gallery {

/// One Section per screen state; `content` is the whole screen on the window ground.
std::vector<Section> settingsScreens();

}  // namespace gallery
