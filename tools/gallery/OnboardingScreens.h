#pragma once
// The onboarding screens as the gallery shows them: each pure layout in a state worth looking at, at the
// size its window gives it. The ui test of the onboarding screens writes the same pictures.
#include <vector>

#include "tools/gallery/GalleryPages.h"

namespace gallery {

/// One Section per screen state; `content` is the whole screen on the window ground.
std::vector<Section> onboardingScreens();

}  // namespace gallery
