#pragma once
// Lighting a display with a white window: the screens there are, and a white, top-most, borderless window
// covering one of them whole. Main actor only.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct DisplayInfo {
    std::string name;      // the output's name, e.g. "eDP-1"
    bool builtIn = false;  // the computer's own panel
    bool main = false;     // the primary screen
};

/// A white window that lights its display until it is ordered out.
class FlashWindow {
public:
    virtual ~FlashWindow() = default;
    virtual void orderOut() = 0;
};

class FlashDisplays {
public:
    virtual ~FlashDisplays() = default;
    /// The screens in the system's order.
    virtual std::vector<DisplayInfo> screens() = 0;
    /// Shows a white window over the whole of screen `index`; none when that screen is gone.
    virtual std::unique_ptr<FlashWindow> showWhite(std::size_t index) = 0;
};

/// The desktop's screens (Qt). Without a GUI application there are no screens.
FlashDisplays& liveFlashDisplays();

/// An output name that belongs to a built-in panel (eDP, LVDS, DSI).
bool isBuiltInPanelName(const std::string& name);

}  // namespace platform
