#pragma once
// The advanced window's left column: the simple/advanced switch, the account header (an initial in a circle
// and the signed-in address), one row per pane with its badge or count, and the version line at the foot.
// Pure: choosing a row or the header only reports the pane through Actions.select.
#include <functional>
#include <optional>
#include <string>

#include "Kestrane/core/ViewMode.h"
#include "platform/ui/View.h"

namespace vestagon {

struct SidebarLayout {
    struct State {
        std::optional<std::string> email = std::nullopt;
        MainPane selected = MainPane::dashboard;
        /// The kept unconfirmed unlocks: the Unlocks row's badge from 1 on.
        int unconfirmed = 0;
        std::optional<int> watchedCount = std::nullopt;
        std::optional<int> devicesCount = std::nullopt;
        /// The footer line, shown unchanged.
        std::string version;
    };
    struct Actions {
        std::function<void(MainPane)> select;
        std::function<void()> useSimpleView;
    };

    State state;
    Actions actions;
    /// Standing on its own rather than as the window's sidebar column: more space above, the pane ground.
    bool standalone = false;

    platform::ui::View body() const;
};

/// The pane's title ("Dashboard", "Unlocks", ...).
std::string paneTitle(MainPane pane);
/// The first letter of `email`, upper-cased (all the letters it upper-cases to); "?" without one.
std::string avatarInitial(const std::optional<std::string>& email);

}  // namespace vestagon
