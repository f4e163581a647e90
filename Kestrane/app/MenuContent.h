#pragma once
// The tray menu: the guard's state, the one-click turn-on, the way to the unlocks, the windows, the web
// vault, What's New, updates, the problem report and quitting. A pure function of its inputs: the tray asks
// for the items again whenever one of them publishes (and each time the menu opens).
//
// Also the tray's two status glyphs (a ring, and a ring with a dot while the guard is on), drawn in black
// at 16 × 16 points as mask images that the desktop tints.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/core/ViewMode.h"
#include "platform/ui/Node.h"
#include "platform/ui/View.h"

namespace vestagon {

struct MenuContent {
    struct State {
        bool armed = false;
        /// While on: why the guard cannot see unlocks; the first line says so and the next line why.
        std::optional<std::string> blind = std::nullopt;
        /// How many unlocks the store keeps.
        std::size_t events = 0;
        ViewMode viewMode = ViewMode::advanced;
        /// The version of an update that waits; none or empty when none waits.
        std::optional<std::string> updateAvailable = std::nullopt;
        bool installsAtLock = false;
        /// The update bridge holds an install that waits (postponed, or a ready block).
        bool installWaits = false;
        /// What's New has a sheet for the running version.
        bool whatsNewAvailable = false;
    };
    struct Actions {
        std::function<void()> turnOn = {};
        /// Opens the main window and asks for the turn-off sheet.
        std::function<void()> requestTurnOff = {};
        std::function<void()> openUnlocks = {};
        std::function<void()> openFullWindow = {};
        std::function<void()> openWebVault = {};
        std::function<void()> openSettings = {};
        std::function<void()> showWhatsNew = {};
        /// Installs the waiting update, or asks for the owner proof first.
        std::function<void()> checkForUpdates = {};
        /// The owner's own check on the update framework (shows its progress and result).
        std::function<void()> userUpdateCheck = {};
        std::function<void()> reportProblem = {};
        std::function<void()> quit = {};
    };

    State state;
    Actions actions;

    std::vector<platform::ui::MenuItem> items() const;

    /// "Vestagon is on" or "Vestagon is off": the first line, the icon's description and its tooltip.
    static std::string stateText(bool armed);
    /// The first line and the tooltip: stateText, or while on and blind "Vestagon is on but can't see unlocks".
    static std::string stateText(bool armed, const std::optional<std::string>& blind);
    /// The update item's text.
    static std::string updateText(const std::optional<std::string>& available, bool installsAtLock);
};

/// The tray glyph: a 16-point ring stroked 2 points wide, inset 1 point; while on, a dot inset 5 points.
platform::ui::View statusGlyph(bool on);

}  // namespace vestagon
