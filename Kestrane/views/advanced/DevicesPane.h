#pragma once
// The devices pane: DevicesPaneLayout bound to the live store and services. At the start of every minute,
// and whenever an observed object announces a change, it words one State from what the shared objects hold
// now (DevicesFacts) and hands it to the layout. Its one view state is the account sheet being open.
//
// The other devices' reports are shown, and "Clear" acts, only while the unlock history is open; while it is
// locked the section says nothing was reported. The web vault's page opens through the environment's link
// opener. Main actor.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/account/OtherDeviceNotice.h"
#include "Kestrane/core/BuildSwitches.h"
#include "Kestrane/views/advanced/DevicesPaneLayout.h"
#include "platform/foundation/Bundle.h"
#include "platform/net/URL.h"
#include "platform/runtime/Published.h"
#include "platform/ui/View.h"

namespace vestagon {

/// What the devices pane words, as the shared objects hold it now.
struct DevicesFacts {
    std::string computerName = {};
    /// The program's short version; none when the Info file has none.
    std::optional<std::string> shortVersion = std::nullopt;
    bool armed = false;
    bool historyUnlocked = false;
    std::optional<platform::Date> lastCheckIn = std::nullopt;
    std::optional<std::string> email = std::nullopt;
    /// The push sync's notices to show, in their stored order.
    std::vector<OtherDeviceNotice> visibleNotices = {};
    bool phoneTurnOnSoon = false;
};

/// The layout's State at `now`.
DevicesPaneLayout::State devicesState(const DevicesFacts& facts, platform::Date now);

struct DevicesPane {
    struct Sources {
        /// Any change these announce re-renders the pane.
        std::vector<platform::ObservableObject*> observed = {};
        std::function<DevicesFacts()> facts = nullptr;
        /// Empties the other devices' notices and removes their stored key.
        std::function<void()> clearNotices = nullptr;
        /// The web service's base address, read when the vault page is asked for.
        std::function<platform::URL()> serviceURL = nullptr;
        /// The account sheet's content (framed by the pane sheet).
        std::function<platform::ui::View()> accountSheet = nullptr;
    };

    Sources sources;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
