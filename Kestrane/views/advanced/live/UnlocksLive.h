#pragma once
// The Unlocks pane and the simple view's history window over the program's objects: the store, the push sync,
// the feature flags, the account, the unlock log, the watch list, the web vault and the photo cache. Photos are read
// only through the store's lookup of unlock files, decoded at the size they are shown and kept in a small
// cache of recent pictures; clips play in the host's video view. Main actor.
#include <functional>
#include <memory>
#include <optional>

#include "Kestrane/views/advanced/live/AdvancedServices.h"
#include "platform/foundation/UUID.h"
#include "platform/ui/Binding.h"
#include "platform/ui/View.h"

namespace vestagon {

/// What the views ask of the program's windows, filled by the program's wiring; an empty closure does
/// nothing (no window manager yet, or none at all).
struct WindowClosing {
    std::function<void()> guardedWindow;
    std::function<void()> history;
};

/// The advanced window's Unlocks pane; `leave` goes back to the dashboard.
platform::ui::View unlocksPane(const AdvancedServices& services,
                               platform::ui::Binding<std::optional<platform::UUID>> focus, std::function<void()> leave,
                               const WindowClosing& close);
/// The root of the "Unlocks" history window.
platform::ui::View historyWindow(const AdvancedServices& services, const WindowClosing& close);

}  // namespace vestagon
