#pragma once
// The simple Settings window's home list as a pure layout: the word mark, the view switch, the status card,
// the caller's notice, the setting rows, the turn-on or turn-off button, the start-at-login switch, the
// note on what is photographed and the help section. Nothing here reads the store or the disk: every text
// and condition comes from `state`, every tap or switch goes to one closure of `actions`, and the switches
// move only when the caller passes a new state. HomeView fills both records.
#include <functional>
#include <optional>
#include <string>

#include "Kestrane/upkeep/UpdateWording.h"
#include "platform/ui/View.h"

namespace vestagon {

struct HomeLayout {
    struct State {
        bool armed = false;
        /// While on: why the guard cannot see unlocks; the status card says it in place of who is photographed.
        std::optional<std::string> blind = std::nullopt;
        /// The unconfirmed unlocks kept; at 1 or more the first row names them.
        long long unlockCount = 0;
        std::string alerts = {};
        std::string vault = {};
        /// None hides the row (and so for the other optional details below, except `watched`).
        std::optional<std::string> capture = std::nullopt;
        bool recordsVideo = false;
        bool showsWatched = false;
        /// None: the watched row shows no detail.
        std::optional<std::string> watched = std::nullopt;
        std::optional<std::string> silenced = std::nullopt;
        std::optional<std::string> alarm = std::nullopt;
        std::optional<std::string> schedule = std::nullopt;
        bool unlockLog = false;
        std::optional<int> checkInMinutes = std::nullopt;
        std::string account = {};
        bool startAtLogin = false;
        /// False for a copy that is not installed, which never adds an autostart entry: the switch's caption
        /// says so, since the switch goes back off.
        bool mayStartAtLogin = true;
        /// The login item waits for approval (changes the switch's caption).
        bool loginNeedsApproval = false;
        std::optional<UpdateWording::Row> updates = std::nullopt;
        bool phoneTurnOnSoon = false;
        /// True advanced, false simple; none hides the view switch.
        std::optional<bool> advancedView = std::nullopt;
        bool help = false;
    };

    /// Called only from a tap or a switch, on the main actor; an unset one does nothing.
    struct Actions {
        std::function<void()> openHistory;
        std::function<void()> openAlerts;
        std::function<void()> openVault;
        std::function<void()> openCapture;
        std::function<void()> openWatched;
        std::function<void()> openSilenced;
        std::function<void()> openAlarm;
        std::function<void()> openSchedule;
        std::function<void()> openUnlockLog;
        std::function<void(int minutes)> setCheckIn;
        std::function<void()> openAccount;
        std::function<void()> turnOn;
        std::function<void()> turnOff;
        std::function<void(bool on)> setStartAtLogin;
        std::function<void(bool advanced)> setAdvancedView;
        std::function<void()> checkForUpdates;
        std::function<void()> installUpdate;
        std::function<void()> reportProblem;
    };

    State state;
    Actions actions;
    /// Drawn unchanged below the status card.
    platform::ui::View notice = {};

    platform::ui::View body() const;

    // Identities the home view scrolls to.
    static constexpr const char* viewIdentity = "view";
    static constexpr const char* startAtLoginIdentity = "startAtLogin";
    static constexpr const char* updatesIdentity = "updates";

    static constexpr const char* turnOnTitle = "Turn on Vestagon";
    static constexpr const char* turnOffTitle = "Turn Vestagon off\u2026";
    static constexpr const char* startAtLoginTitle = "Start Vestagon at login";
    static constexpr const char* reportTitle = "Report a problem\u2026";
    static constexpr const char* phoneTitle = "Turn Vestagon on from your iPhone";
    static constexpr const char* notInstalledCaption =
        "Vestagon starts at login only when it's installed under /usr/, /opt/ or ~/.local/. This copy runs from "
        "elsewhere, so it adds no autostart entry.";

    /// The status card's body text: while on, who is photographed, or why nobody is (`blind`).
    static std::string statusBody(bool armed, bool recordsVideo, const std::optional<std::string>& blind);
    /// The status card's body while the guard is on but cannot see unlocks.
    static std::string blindWarning(const std::string& reason);
    /// The note under the start-at-login switch.
    static std::string note(bool recordsVideo);
};

}  // namespace vestagon
