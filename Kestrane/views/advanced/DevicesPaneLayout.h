#pragma once
// The devices pane of the advanced window as a pure layout: facts about this computer (its name, the
// program's version, whether the guard is on, the service's last check-in), the account it is signed in to,
// and what the owner's other devices reported. It reads no service or clock: relative times are worded
// against `now`, and every control calls one of its actions.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/views/advanced/DeviceNotice.h"
#include "platform/foundation/Date.h"
#include "platform/ui/View.h"

namespace vestagon {

struct DevicesPaneLayout {
    struct State {
        std::string computerName = {};
        /// "Vestagon" followed by the version, when there is one.
        std::string version = {};
        bool armed = false;
        /// When the check-in service last heard from this computer; none when unknown.
        std::optional<platform::Date> lastCheckIn = std::nullopt;
        /// None: nobody is signed in.
        std::optional<std::string> email = std::nullopt;
        /// The other devices' reports, in display order; empty while the history is locked.
        std::vector<DeviceNotice> notices = {};
        /// Shows the coming-soon row for turning the guard on from a phone.
        bool phoneTurnOnSoon = false;
        platform::Date now;

        bool operator==(const State&) const = default;
    };

    struct Actions {
        std::function<void()> openAccount;
        std::function<void()> clearNotices;
        std::function<void()> openVault;
    };

    State state;
    Actions actions;

    platform::ui::View body() const;

    static constexpr const char* nothingReported = "Nothing reported yet.";
    static constexpr const char* vaultButton = "See photos and videos in your web vault";
};

}  // namespace vestagon
