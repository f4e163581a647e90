#pragma once
// A white full-screen window that lights a dark face during a photo burst. Main actor only.
#include <memory>

#include "platform/media/FlashDisplays.h"

namespace vestagon {

class ScreenFlash {
public:
    /// Lights the built-in display (the main screen when there is none built in); none without a screen.
    static std::unique_ptr<ScreenFlash> show(platform::FlashDisplays& displays = platform::liveFlashDisplays());

    explicit ScreenFlash(std::unique_ptr<platform::FlashWindow> window) : window(std::move(window)) {}
    void orderOut() { window->orderOut(); }

    const std::unique_ptr<platform::FlashWindow> window;
};

}  // namespace vestagon
