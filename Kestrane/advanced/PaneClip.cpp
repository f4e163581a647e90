#include "Kestrane/advanced/PaneClip.h"

namespace vestagon {

using namespace platform::ui;

View PaneClip::body() const {
    if (!player) return EmptyView();
    std::weak_ptr<platform::ClipPlayer> weak = player;
    return NativeView("clip-player", std::any(player), Size{480, 270}).onDisappear([weak] {
        if (auto p = weak.lock()) p->pause();
    });
}

}  // namespace vestagon
