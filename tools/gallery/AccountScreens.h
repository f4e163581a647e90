#pragma once
// The account screens in the gallery: the terms gate, the sign-in choices, the account and alerts sheets and
// the advanced window's account pane, each in its states, drawn from their layouts with sample values.
#include <vector>

#include "tools/gallery/GalleryPages.h"

namespace gallery {

std::vector<Section> accountScreens();

}  // namespace gallery
