#pragma once
// The web vault screens as the gallery shows them: the vault page in each state, the company section with
// cards and one busy, the confirmation, the offer, the join sheet's steps and the guarded view with the
// shared-with notice, drawn from their layouts with sample values. Their ui tests write the same pictures.
#include <vector>

#include "tools/gallery/GalleryPages.h"

namespace gallery {

/// One Section per screen state; `content` is the whole screen at the size its window or sheet gives it.
std::vector<Section> vaultScreens();

}  // namespace gallery
