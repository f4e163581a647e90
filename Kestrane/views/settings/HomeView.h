#pragma once
// The simple Settings window's home screen (also the advanced window's Settings pane): HomeLayout filled
// from the store and the services, its actions answered, the banners as its notice, one sheet per setting
// page, the turn-off and problem-report sheets, the owner gate for the protected edits, and the reactions
// that close sheets which may no longer show and serve turn-off, What's New and update-row requests.
//
// The pages of other subsystems come from SettingsPages; the objects it reads and calls come in its Parts,
// which the program's window makers fill (a missing optional one reads as off). Main actor; the actions are
// in HomeActions.cpp.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Kestrane/account/Account.h"
#include "Kestrane/account/FeatureFlags.h"
#include "Kestrane/alerts/AlertSender.h"
#include "Kestrane/alerts/AlertWatch.h"
#include "Kestrane/capture/CaptureSettings.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/extras/AlarmSettings.h"
#include "Kestrane/extras/IdleCheckIn.h"
#include "Kestrane/extras/LockSignal.h"
#include "Kestrane/extras/TurnOnSchedule.h"
#include "Kestrane/extras/WatchList.h"
#include "Kestrane/upkeep/UpdateDriver.h"
#include "Kestrane/upkeep/UpdateState.h"
#include "Kestrane/upkeep/WhatsNewCenter.h"
#include "Kestrane/vault/WebVault.h"
#include "Kestrane/views/owner/OwnerAction.h"
#include "Kestrane/views/settings/HomeLayout.h"
#include "Kestrane/views/settings/SettingsPages.h"
#include "platform/foundation/Defaults.h"
#include "platform/system/InstalledCopy.h"
#include "platform/ui/View.h"

namespace vestagon {

struct HomeView {
    /// What the view is built with.
    struct Parts {
        std::shared_ptr<KestraneStore> store;
        std::shared_ptr<AlertSender> alerts;  // none: alerts read "Off"
        std::shared_ptr<Account> account;
        std::shared_ptr<WebVault> vault;  // none: the vault reads as never set up
        std::shared_ptr<UpdateState> updates;
        CaptureSettings* capture = nullptr;
        std::shared_ptr<WatchList> watchList;
        std::shared_ptr<AlertWatch> alertWatch;  // none: the backstop reads "Off"
        std::shared_ptr<AlarmSettings> alarm;
        std::shared_ptr<TurnOnSchedule> schedule;
        std::shared_ptr<IdleCheckIn> checkIn;
        std::shared_ptr<FeatureFlags> features;
        WhatsNewCenter* whatsNew = nullptr;
        /// The standard defaults: "startAtLogin" and "ui.viewMode".
        std::shared_ptr<platform::Defaults> defaults;
        /// None: no lock-type signals reach the view.
        std::optional<platform::Publisher<LockSignal>> lockSignals = std::nullopt;
        /// Registers (true) or removes (false) the login item; true when that state holds afterwards.
        std::function<bool(bool on)> setLoginItem;
        /// The login item is registered now.
        std::function<bool()> loginItemEnabled;
        /// Where this copy runs from: from elsewhere than an install it never starts at login, and it is
        /// updated as the update check answers. None: installed, updated by the update feed.
        std::optional<platform::ProgramPlace> place = std::nullopt;
        /// None: no update bridge in this program; "Check now" and "Install" do nothing.
        std::shared_ptr<UpdateDriver> updateDriver;
        /// The build shows the coming-soon row of turning the guard on from a phone.
        bool phoneTurnOnSoon = false;
    };

    SettingsPages pages;
    Parts parts;
    /// Inside the advanced window's Settings pane: the page takes the height the pane gives it, so that its own
    /// scroll bar is the only one.
    bool fillsPane = false;

    // ---- The words of the rows ------------------------------------------------------------------------
    struct VaultFacts {
        bool signedIn = false, setUp = false, saving = false, sharedWithOrganisation = false, setupStarted = false;
    };
    static std::string vaultWords(const VaultFacts& facts);
    /// Only while the backstop feature is on.
    static std::string silencedWords(bool signedIn, bool sendsWhenSilenced, bool includesFirstPhoto);
    static std::string scheduleWords(int activeTimes);

    /// The list's state from the parts as they are now.
    HomeLayout::State state(bool startAtLogin, bool advancedView) const;

    // ---- The protected edits' words -------------------------------------------------------------------
    static constexpr const char* watchedReason = "See what Vestagon watches";
    static constexpr const char* watchedSubtitle = "To see what Vestagon watches while it's on.";
    static constexpr const char* checkInReason = "Change check in";
    static constexpr const char* checkInSubtitle = "To change check in while Vestagon is on.";
    static constexpr const char* loginReason = "Stop Vestagon starting at login";
    static constexpr const char* loginSubtitle = "To stop Vestagon starting at login while it's on.";

    platform::ui::View body(platform::ui::ViewContext& ctx) const;

    /// The view states the actions act on.
    struct Sheets {
        using Flag = platform::ui::Binding<bool>;
        Flag account, alerts, vault, capture, watched, silenced, alarm, schedule, unlockLog, turnOff;
        /// The problem-report sheet's root while it shows.
        platform::ui::Binding<std::shared_ptr<std::function<platform::ui::View(std::function<void()>)>>> report;
        platform::ui::Binding<std::optional<OwnerAction>> ownerFor;
        /// An identity of the list to bring into view.
        platform::ui::Binding<std::optional<std::string>> scrollTo;
    };
    /// The list's actions (HomeActions.cpp).
    HomeLayout::Actions actions(const Sheets& sheets) const;
    /// Serves a place What's New asks for; a place whose row is hidden does nothing.
    void goTo(WhatsNew::Place place, const Sheets& sheets) const;
};

}  // namespace vestagon
