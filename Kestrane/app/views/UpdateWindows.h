#pragma once
// The roots of this folder's windows, given to the window manager in main.cpp.
#include "Kestrane/app/WindowManager.h"

namespace vestagon {

/// Fills the update-required window's maker.
void addUpdateWindows(WindowManager::Makers& makers);

}  // namespace vestagon
