#pragma once
// The roots of this folder's windows, given to the window manager in main.cpp.
#include "Kestrane/app/WindowManager.h"

namespace vestagon {

/// Fills the makers of the update-required, report and What's New windows.
void addAppWindows(WindowManager::Makers& makers);

}  // namespace vestagon
