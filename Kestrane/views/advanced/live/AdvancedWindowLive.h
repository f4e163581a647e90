#pragma once
// The advanced window over the program's objects (AdvancedServices, handed in by the window makers): the root
// for the window manager's maker, its dashboard fed from the store and services, the alerts and capture sheets,
// and the unlocks, watched, devices and account panes (the last three bound in UnlocksLive and DevicesLive),
// and the history window.
//
// The program takes the makers before the window manager is made and connects the window closers after, so
// that confirming the unlock in hand can close the guarded window. Main actor.
#include <functional>
#include <memory>

#include "Kestrane/core/ViewMode.h"
#include "Kestrane/views/advanced/live/AdvancedServices.h"
#include "Kestrane/views/advanced/live/UnlocksLive.h"
#include "platform/ui/View.h"

namespace vestagon {

/// The root for the pane shown first; `home` builds the simple window's settings list for the settings pane
/// (none: that pane shows only its view-mode row).
platform::ui::View advancedWindowRoot(const AdvancedServices& services, MainPane pane,
                                      std::function<void()> useSimpleView, std::function<platform::ui::View()> home);

/// The makers of the advanced window and of the history window, in the shapes the window manager takes.
struct AdvancedWindowMakers {
    std::function<platform::ui::View(MainPane pane, std::function<void()> useSimpleView)> advanced;
    std::function<platform::ui::View()> history;
};
/// Registers the host's clip view and returns the makers; each window made takes its objects from `services`.
AdvancedWindowMakers advancedWindowMakers(const std::function<AdvancedServices()>& services);
/// How the views close the guarded window (a confirmed unlock in hand) and the history window.
void connectAdvancedWindow(WindowClosing closing);

}  // namespace vestagon
