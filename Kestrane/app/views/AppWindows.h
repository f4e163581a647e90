#pragma once
// The roots of this folder's windows, given to the window manager in main.cpp.
#include "Kestrane/app/WindowManager.h"

namespace vestagon {

/// Fills the makers of the update-required, report and What's New windows.
void addAppWindows(WindowManager::Makers& makers);

/// Starts a problem report and hands `show` the report view, given its close action, unless the mail message
/// was opened (nothing left to show): at once to review a crash, else once the mail program did not start.
void reportSheet(std::function<void(std::function<platform::ui::View(std::function<void()> close)>)> show);

}  // namespace vestagon
