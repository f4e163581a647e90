#include "Kestrane/views/advanced/PaneClip.h"

#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View PaneClip::body() const {
    if (!player) return EmptyView();
    std::weak_ptr<platform::ClipPlayer> weak = player;
    // The controls in the program's accent.
    return NativeView("clip-player", std::any(player), Size{480, 270}).tint(Theme::accent).onDisappear([weak] {
        if (auto p = weak.lock()) p->pause();
    });
}

}  // namespace vestagon
