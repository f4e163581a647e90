#pragma once
// The advanced window's root: the sidebar column and the pane chosen in it. It owns which pane is shown,
// an unlock for the unlocks pane to bring into view, and a latch that the window is being left for the
// simple view, so that its host hears that request at most once.
//
// The pane changes on the sidebar, the dashboard's links, the unlocks pane's way back, a
// "vestagon.mainPaneRequested" notice and a What's New request for a settings row. The window is left for the
// simple view by the sidebar's switch, the settings pane's button, or a "vestagon.viewModeChanged" notice
// after which "ui.viewMode" holds "simple" (read one turn later).
//
// Everything it shows comes through Sources and Panes, filled by the program from the shared objects, so that
// tests build it over plain values. Each pane is built anew when it becomes the selection; its own view
// state goes when another pane is chosen. Main actor only.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/account/FeatureSet.h"
#include "Kestrane/core/ViewMode.h"
#include "Kestrane/extras/WatchTarget.h"
#include "platform/foundation/UUID.h"
#include "platform/runtime/NoticeCenter.h"
#include "platform/runtime/Published.h"
#include "platform/ui/View.h"

namespace vestagon {

struct AdvancedWindowView {
    struct Sources {
        /// Any change these announce recomputes the root (the store, account, watch list, features, What's New).
        std::vector<platform::ObservableObject*> observed = {};
        std::function<std::optional<std::string>()> email = nullptr;
        /// The kept unconfirmed unlocks.
        std::function<int()> unconfirmed = nullptr;
        std::function<std::vector<WatchTarget>()> watchTargets = nullptr;
        std::function<FeatureSet()> features = nullptr;
        /// The application's short version text.
        std::function<std::optional<std::string>()> shortVersion = nullptr;
        /// The settings row a What's New item asks to show, as a key; none while nothing is asked.
        std::function<std::optional<std::string>()> requestedPlace = nullptr;
        /// The stored view mode text ("ui.viewMode").
        std::function<std::optional<std::string>()> storedViewMode = nullptr;
        /// Where the pane and view-mode notices arrive; the runtime's centre when none.
        platform::NoticeCenter* notices = nullptr;
    };
    using Show = std::function<void(MainPane)>;
    using ShowUnlock = std::function<void(std::optional<platform::UUID>)>;
    /// The panes' makers; a pane without one shows an empty column.
    struct Panes {
        std::function<platform::ui::View(Show show, ShowUnlock showUnlock)> dashboard = nullptr;
        std::function<platform::ui::View(platform::ui::Binding<std::optional<platform::UUID>> focus,
                                         std::function<void()> leave)>
            unlocks = nullptr;
        std::function<platform::ui::View()> watched = nullptr;
        std::function<platform::ui::View()> devices = nullptr;
        std::function<platform::ui::View()> account = nullptr;
        /// The simple window's settings list, embedded in the settings pane.
        std::function<platform::ui::View()> home = nullptr;
    };

    Sources sources;
    Panes panes;
    /// The pane shown first.
    MainPane first = MainPane::dashboard;
    /// Switches the program to the simple view; called at most once per window.
    std::function<void()> onUseSimpleView;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

/// The settings pane: "Use the simple view" above the simple window's settings list.
struct AdvancedSettingsPane {
    std::function<void()> useSimpleView;
    platform::ui::View home = platform::ui::EmptyView();

    platform::ui::View body() const;
};

/// The targets the feature set enables (tripwires need "tripwires", the rest "watched"); none for 0.
std::optional<int> enabledWatchCount(const std::vector<WatchTarget>& targets, const FeatureSet& features);
/// "Vestagon" and the trimmed version, or "Vestagon" alone.
std::string versionLine(const std::optional<std::string>& shortVersion);

}  // namespace vestagon
