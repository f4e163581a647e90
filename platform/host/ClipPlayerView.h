#pragma once
// The host's video view for NativeView("clip-player", std::shared_ptr<ClipPlayer>, size): the clip's
// frames (its first picture until it plays) with a round play/pause button and a position slider under them,
// in the tint and appearance of where the view sits. Only the person starts playback here;
// the view itself never plays. Register it once before such a view is drawn.
#include <memory>

#include "platform/media/ClipPlayer.h"

namespace platform::host {

inline constexpr char clipPlayerKind[] = "clip-player";

void registerClipPlayerView();

}  // namespace platform::host
