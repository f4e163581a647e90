#include "Kestrane/capture/ScreenFlash.h"

#include <optional>

namespace vestagon {

std::unique_ptr<ScreenFlash> ScreenFlash::show(platform::FlashDisplays& displays) {
    const auto screens = displays.screens();
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < screens.size() && !chosen; ++i)
        if (screens[i].builtIn) chosen = i;
    for (std::size_t i = 0; i < screens.size() && !chosen; ++i)
        if (screens[i].main) chosen = i;
    if (!chosen) return nullptr;
    auto window = displays.showWhite(*chosen);
    if (!window) return nullptr;
    return std::make_unique<ScreenFlash>(std::move(window));
}

}  // namespace vestagon
