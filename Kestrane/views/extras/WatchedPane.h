#pragma once
// The advanced window's pane of watched items: the watch list page, kept behind the owner proof while the
// guard is on, and hidden again as soon as the guard turns on or the computer is locked, sent to sleep or
// left (any lock-type signal but a wake). Without either kind of watching and without a saved tripwire it
// shows only a note. The advanced window builds it afresh each time the pane is selected, so it starts
// hidden. Main actor.
#include <functional>
#include <memory>
#include <optional>

#include "Kestrane/core/UnlockMonitoring.h"
#include "platform/runtime/Published.h"
#include "platform/ui/View.h"

namespace vestagon {

class KestraneStore;
class FeatureFlags;
class WatchList;

struct WatchedPane {
    std::shared_ptr<KestraneStore> store;
    std::shared_ptr<WatchList> watchList;
    std::shared_ptr<FeatureFlags> features;
    /// None: no lock-type signals reach the pane.
    std::optional<platform::Publisher<LockSignal>> lockSignals = std::nullopt;
    /// The page shown once the list is open.
    std::function<platform::ui::View()> listPage;

    static constexpr const char* unavailable = "Watched files and apps aren't available on this computer yet.";
    static constexpr const char* lockedSentence = "While Vestagon is on, the list opens after the owner check.";
    static constexpr const char* showList = "Show the list…";
    static constexpr const char* revealReason = "See what Vestagon watches";
    static constexpr const char* revealSubtitle = "To see what Vestagon watches while it's on.";

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
