#pragma once
// Qt menus from the view tree's menu items (the menus of Menu views and of the tray icon).
#include <QMenu>

#include <vector>

#include "platform/ui/Node.h"

namespace platform::host {

/// Adds `items` to `menu`; an item's action runs when it is chosen, then `after` (when given).
void fillMenu(QMenu& menu, const std::vector<ui::MenuItem>& items, const std::function<void()>& after = nullptr);

/// Makes `menu` show `items`, in place: an action whose item is still offered (the same id, or title) stays,
/// with its text, state and what it runs brought up to date, so that a choice already on its way to it (a
/// desktop's menu refers to each action by an id of its own) does what the item said. The others go and new
/// ones come. Only for a menu that this alone fills.
void updateMenu(QMenu& menu, const std::vector<ui::MenuItem>& items);

/// The Qt key sequence of a keyboard shortcut ("escape", "return", or one character with modifiers).
QKeySequence toKeySequence(const ui::KeyboardShortcut& shortcut);

}  // namespace platform::host
