#pragma once
// The advanced window over the program's shared objects: the root for the window manager's maker, its
// dashboard fed from the store and services, the alerts and capture sheets, and the unlocks, watched,
// devices and account panes (the last three bound in UnlocksLive and DevicesLive), and the history window.
//
// The program calls addAdvancedWindow before the window manager is made and connectAdvancedWindow after, so
// that confirming the unlock in hand can close the guarded window. Main actor.
#include <functional>
#include <memory>

#include "Kestrane/app/WindowManager.h"

namespace vestagon {

/// The root for the pane shown first; `home` builds the simple window's settings list for the settings pane
/// (none: that pane shows only its view-mode row).
platform::ui::View advancedWindowRoot(MainPane pane, std::function<void()> useSimpleView,
                                      std::function<platform::ui::View()> home);
void addAdvancedWindow(WindowManager::Makers& makers);
/// The window manager whose guarded window a confirmed unlock in hand closes; held weakly.
void connectAdvancedWindow(const std::shared_ptr<WindowManager>& windows);

}  // namespace vestagon
