#include "Kestrane/app/MenuContent.h"

#include "platform/ui/Color.h"

namespace vestagon {

namespace ui = platform::ui;

namespace {

// A menu item that runs `action` when it is there, and does nothing otherwise. `id` names an item whose title
// changes while it does the same, so that the tray keeps it across the change.
ui::MenuItem item(std::string title, const std::function<void()>& action, std::string id = {}) {
    auto made = ui::MenuItem::button(std::move(title), [action] {
        if (action) action();
    });
    made.id = std::move(id);
    return made;
}

ui::MenuItem line(std::string text, std::string id) {
    auto made = ui::MenuItem::button(std::move(text), nullptr);
    made.disabled = true;
    made.id = std::move(id);
    return made;
}

}  // namespace

std::string MenuContent::stateText(bool armed) { return armed ? "Vestagon is on" : "Vestagon is off"; }

std::string MenuContent::stateText(bool armed, const std::optional<std::string>& blind) {
    return armed && blind ? "Vestagon is on but can't see unlocks" : stateText(armed);
}

std::string MenuContent::updateText(const std::optional<std::string>& available, bool installsAtLock) {
    if (available && !available->empty())
        return installsAtLock ? "Update ready: installs next time your computer is locked"
                              : "Update available: "
                                "install…";
    return "Check for updates…";
}

std::vector<ui::MenuItem> MenuContent::items() const {
    std::vector<ui::MenuItem> menu;
    menu.push_back(line(stateText(state.armed, state.blind), "state"));
    if (state.armed && state.blind) menu.push_back(line("Why: " + *state.blind, "why"));
    if (state.armed) {
        menu.push_back(item("Turn Vestagon off…", actions.requestTurnOff));
    } else {
        menu.push_back(item("Turn on Vestagon", actions.turnOn));
    }
    menu.push_back(ui::MenuItem::separator());
    menu.push_back(item(state.events ? "Unconfirmed unlocks (" + std::to_string(state.events) + ")…" : "Unlocks…",
                        actions.openUnlocks, "unlocks"));
    if (state.viewMode == ViewMode::advanced) menu.push_back(item("Open full window…", actions.openFullWindow));
    menu.push_back(item("Open web vault…", actions.openWebVault));
    menu.push_back(item("Settings…", actions.openSettings));
    if (state.whatsNewAvailable) menu.push_back(item("What's new…", actions.showWhatsNew));
    bool waiting = state.updateAvailable.has_value() || state.installWaits;
    // The same words ("Check for updates…") may install or only check: each has a name of its own.
    menu.push_back(item(updateText(state.updateAvailable, state.installsAtLock),
                        waiting ? actions.checkForUpdates : actions.userUpdateCheck,
                        waiting ? "installUpdate" : "checkForUpdates"));
    menu.push_back(item("Report a problem…", actions.reportProblem));
    menu.push_back(ui::MenuItem::separator());
    menu.push_back(item(state.armed ? "Quit Vestagon…" : "Quit Vestagon", actions.quit, "quit"));
    return menu;
}

ui::View statusGlyph(bool on) {
    const auto& black = ui::Color::black;
    std::vector<ui::View> layers;
    layers.push_back(ui::Circle().stroke(black, 2).padding(1));
    if (on) layers.push_back(ui::Circle().fill(black).padding(5));
    return ui::ZStack(std::move(layers)).frame(16, 16).accessibilityLabel(MenuContent::stateText(on));
}

}  // namespace vestagon
