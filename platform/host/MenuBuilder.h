#pragma once
// Qt menus from the view tree's menu items (the menus of Menu views and of the tray icon).
#include <QMenu>

#include <vector>

#include "platform/ui/Node.h"

namespace platform::host {

/// Adds `items` to `menu`; an item's action runs when it is chosen, then `after` (when given).
void fillMenu(QMenu& menu, const std::vector<ui::MenuItem>& items, const std::function<void()>& after = nullptr);

/// The Qt key sequence of a keyboard shortcut ("escape", "return", or one character with modifiers).
QKeySequence toKeySequence(const ui::KeyboardShortcut& shortcut);

}  // namespace platform::host
