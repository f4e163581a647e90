#pragma once
// How the update pieces join the program: the launch steps that start the update driver and the update
// gate, the tray's update item, and the update-required window's action. Called from main.cpp.
#include <functional>
#include <memory>

#include "Kestrane/app/AppDelegate.h"
#include "Kestrane/app/AppMenu.h"
#include "Kestrane/app/ServiceHooks.h"

namespace vestagon {

class KestraneStore;
class WindowManager;

/// Fills the launch steps "start the update driver" and "start the update gate", and the tray's update
/// hooks, and what a clicked reminder does (through `services`' push sync). The driver is made at once and
/// kept as the shared one; the gate, over `services`' terms, when its step runs.
void addUpdates(AppDelegate::Parts& hooks, AppMenu::Parts& menu, std::shared_ptr<KestraneStore> store,
                const std::shared_ptr<WindowManager>& windows, const HookServices& services);

/// The update-required window's button: with the "direct" distribution the program updates itself (the
/// waiting install, else a check the person asked for); otherwise the desktop's software centre opens at
/// the program's page.
std::function<void()> updateRequiredAction();

}  // namespace vestagon
