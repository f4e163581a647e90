#pragma once
// The roots of this folder's windows, given to the window manager in main.cpp.
#include "Kestrane/app/WindowManager.h"

namespace vestagon {

/// Fills the makers of the update-required, report and What's New windows.
void addAppWindows(WindowManager::Makers& makers);

/// Starts a problem report: the report view given its close action, or none when the mail message was
/// opened at once (nothing left to show).
std::optional<std::function<platform::ui::View(std::function<void()> close)>> reportSheet();

}  // namespace vestagon
