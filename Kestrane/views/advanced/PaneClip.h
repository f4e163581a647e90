#pragma once
// An unlock's clip in a pane: the platform's video view bound to the pane's player, or nothing without one.
// It pauses the player when it leaves the screen; it never starts, rewinds or releases it (the pane that
// owns the player does).
#include <memory>

#include "platform/media/ClipPlayer.h"
#include "platform/ui/View.h"

namespace vestagon {

struct PaneClip {
    std::shared_ptr<platform::ClipPlayer> player;

    platform::ui::View body() const;
};

}  // namespace vestagon
