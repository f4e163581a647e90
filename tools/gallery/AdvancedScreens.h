#pragma once
// The advanced window's screens as the gallery shows them: the window with its dashboard off and on, the
// sidebar signed out, the That-was-me dialog, a pane sheet, the settings pane, the unlock tiles and the
// empty state. The ui tests of the advanced window write the same pictures.
#include <vector>

#include "platform/ui/Bitmap.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {

std::vector<Section> advancedScreens();
/// A photo stand-in: a soft two-tone picture.
platform::ui::Bitmap photo(int width, int height, bool dark);

}  // namespace gallery
