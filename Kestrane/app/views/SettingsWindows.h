#pragma once
// Where the program fills the Settings root's pages (the screens of other subsystems it shows) and the
// window makers of the Settings window: the simple and advanced roots, the quit check and the turn-on
// confirmation. main.cpp calls addSettingsWindows once, before the window manager is made.
#include <functional>
#include <memory>

#include "Kestrane/app/WindowManager.h"
#include "Kestrane/views/advanced/live/AdvancedServices.h"
#include "Kestrane/views/settings/SettingsPages.h"

namespace vestagon {

/// The program's pages; window actions go to the manager `windows` holds (nothing while it is empty). The
/// advanced root takes its objects from `services` each time it is made.
SettingsPages settingsPages(const std::shared_ptr<std::weak_ptr<WindowManager>>& windows,
                            std::function<AdvancedServices()> services);

/// Fills the makers of the settings, advanced, quit-check and turn-on windows and the home-ready question,
/// over `settingsPages(windows, services)`. `windows` is set to the manager once it is made.
void addSettingsWindows(WindowManager::Makers& makers, WindowManager::Questions& questions,
                        const std::shared_ptr<std::weak_ptr<WindowManager>>& windows,
                        std::function<AdvancedServices()> services);

}  // namespace vestagon
