#pragma once
// The advanced window's dashboard as a pure layout: the status header with the turn-on or turn-off button,
// the unconfirmed-unlocks card, the readiness checklist (view identity "readiness"), the watched files and
// apps, the alerts-and-copies summary and the other devices' notices. Everything it shows comes worded in
// State; every control calls one closure of Actions. Nothing here reads a store, a service or a clock.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/design/GroupItem.h"
#include "Kestrane/views/advanced/DeviceNotice.h"
#include "platform/foundation/Date.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/View.h"

namespace vestagon {

/// A system permission as last read.
enum class PermissionState { allowed, denied, notAsked };

struct DashboardLayout {
    /// The card of the first unconfirmed unlock.
    struct Unconfirmed {
        std::optional<platform::ui::Bitmap> image = {};
        /// The photo is behind the owner proof: a lock instead of the thumbnail.
        bool photosLocked = false;
        std::string headline = {};
        std::vector<std::string> lines = {};
        int count = 0;
        /// Only a wrong PIN or answer was typed.
        bool attemptOnly = false;

        bool operator==(const Unconfirmed&) const = default;
    };
    /// One row of the readiness checklist.
    struct Readiness {
        std::string id = {};
        std::string symbol = {};
        std::string title = {};
        std::string state = {};
        ReadinessTone tone = ReadinessTone::neutral;
        std::optional<std::string> button = std::nullopt;
        /// A sentence for the section's footnote.
        std::optional<std::string> note = std::nullopt;

        bool operator==(const Readiness&) const = default;
    };
    struct State {
        bool armed = false;
        /// While on: why the guard cannot see unlocks; the explanation opens with it, and says nobody is
        /// photographed in place of the step-away sentence.
        std::optional<std::string> blind = {};
        std::optional<platform::Date> since = {};
        /// What turned the guard on ("turned on by you"), after the time of "Since".
        std::optional<std::string> turnedOn = {};
        bool recordsVideo = false;
        std::optional<platform::Date> lastCheckIn = {};
        /// What every relative time is worded against.
        platform::Date now = {};
        std::optional<Unconfirmed> unconfirmed = {};
        std::vector<Readiness> readiness = {};
        bool showsWatched = false;
        std::optional<std::string> watched = {};
        std::optional<std::string> watchedNames = {};
        std::optional<std::string> lastOpened = {};
        /// "On" gets the address added.
        std::string alerts = {};
        std::string vault = {};
        std::optional<std::string> capture = {};
        std::optional<std::string> silenced = {};
        std::optional<std::string> email = {};
        std::vector<DeviceNotice> notices = {};
    };
    struct Actions {
        std::function<void()> turnOn;
        std::function<void()> turnOff;
        std::function<void()> showUnlocks;
        std::function<void()> thatWasMe;
        std::function<void(const std::string& id)> readiness;
        std::function<void()> openWatched;
        std::function<void()> openAlerts;
        std::function<void()> openVault;
        std::function<void()> openCapture;
        std::function<void()> openSilenced;
        std::function<void()> openDevices;
        std::function<void()> clearNotices;
    };

    State state;
    Actions actions;

    platform::ui::View body() const;
};

/// The header's explanation: the off, step-away or "Since" sentence, then the last check-in.
std::string dashboardExplanation(const DashboardLayout::State& state);
/// The checklist's footnote: the attention count, the attention rows' notes, then a neutral updates note.
/// `blind`: why the guard, while on, cannot see unlocks; it counts as one more thing and its note comes first.
std::string readinessFootnote(const std::vector<DashboardLayout::Readiness>& rows,
                              const std::optional<std::string>& blind = std::nullopt);

}  // namespace vestagon
