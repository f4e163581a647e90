#pragma once
// The program's icon in the desktop's status area, with its menu. The menu's items are asked for each time
// the menu opens, so it always shows the current state; an item still offered keeps its entry (and the id the
// desktop knows it by), so a click on it that crosses a rebuild still does what the item said.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Node.h"
#include "platform/ui/View.h"

namespace platform::host {

class TrayIcon {
public:
    TrayIcon();
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    /// Whether the desktop shows status icons at all.
    static bool isAvailable();

    /// The icon: a view drawn at `size` × `size` points (the brand mark, a state glyph). A mask icon is
    /// drawn in black and tinted by the desktop for its light, dark and highlighted states.
    void setIcon(const ui::View& icon, bool mask = false, double size = 22);
    void setToolTip(const std::string& text);
    /// The menu's items, asked for whenever the menu opens and on refresh().
    void setMenu(std::function<std::vector<ui::MenuItem>()> items);
    /// Builds the menu again now (desktop hosts keep the menu they were last given).
    void refresh();
    void show();
    void hide();
    bool isVisible() const;
    /// The items the menu would show now (for tests: press one by its title).
    std::vector<ui::MenuItem> currentItems() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::host
