#pragma once
// The dashboard pane: DashboardLayout bound to the live store and services. It reads what the shared
// objects hold (DashboardFacts) once, and again only after one of them announced a change or the
// application became active; at every minute boundary it words the same facts at the new time, so that
// only the words of time change and nothing is read. It hands the State to the layout with Actions that
// change its own view state, the window's selection or the services. Its view state: the facts as last
// read, the notification permission as last read, a refresh counter bumped on every activation (which
// rebuilds the layout and reads the facts and the permission again), the settings sheet shown, and the
// unlock whose That-was-me confirmation is open.
//
// While the history is locked the card shows a lock and no photo, no notices are shown, "Clear" does
// nothing, and "That was me…" leads to the Unlocks pane (which asks for the owner proof) instead of the
// dialog. A history lock closes an open dialog; the backstop feature switched off closes the silenced sheet.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/account/FeatureSet.h"
#include "Kestrane/account/OtherDeviceNotice.h"
#include "Kestrane/core/UnlockEvent.h"
#include "Kestrane/core/ViewMode.h"
#include "Kestrane/extras/WatchTarget.h"
#include "Kestrane/views/advanced/DashboardLayout.h"
#include "Kestrane/views/advanced/DashboardWording.h"
#include "platform/runtime/NoticeCenter.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"
#include "platform/system/NotificationPermission.h"
#include "platform/ui/View.h"

namespace vestagon {

class KestraneStore;

/// What the dashboard words of the kept unlocks; the pane keeps its facts, so not the list itself.
struct DashboardUnlocks {
    /// The newest kept unlock; none when none is kept.
    std::optional<UnlockEvent> newest = std::nullopt;
    int count = 0;
    /// The newest kept unlock that a watched opening set off or that lists one.
    std::optional<UnlockEvent> newestOpening = std::nullopt;

    /// Read from a list of unlocks, newest first.
    static DashboardUnlocks of(const std::vector<UnlockEvent>& events);
    /// Read from the store, in constant time however many unlocks it keeps.
    static DashboardUnlocks of(const KestraneStore& store);
};

/// What the dashboard words, as the shared objects hold it now.
struct DashboardFacts {
    bool armed = false;
    /// While on: why the guard cannot see unlocks.
    std::optional<std::string> blind = std::nullopt;
    /// Seconds the guard has been on; none when unknown.
    std::optional<double> secondsOn = std::nullopt;
    /// The stored key of what turned it on ("owner", "schedule", ...).
    std::optional<std::string> armedBy = std::nullopt;
    DashboardUnlocks unlocks = {};
    bool historyUnlocked = false;
    bool recordVideo = false;
    std::string captureSummary = {};
    std::optional<std::string> email = std::nullopt;
    bool canSendAlerts = false;
    VaultFacts vault = {};
    std::optional<platform::Date> lastCheckIn = std::nullopt;
    bool sendsWhenSilenced = false;
    bool includesFirstPhoto = false;
    FeatureSet features = {};
    std::vector<WatchTarget> targets = {};
    std::optional<std::string> watchedSummary = std::nullopt;
    platform::LoginItemStatus login = platform::LoginItemStatus::notRegistered;
    platform::CaptureAuthorization camera = platform::CaptureAuthorization::notDetermined;
    bool cameraFound = true;
    std::optional<std::string> updateAvailable = std::nullopt;
    bool installsAtLock = false;
    std::optional<std::string> shortVersion = std::nullopt;
    /// Where this copy runs from (ReadinessFacts::place).
    std::optional<platform::ProgramPlace> place = std::nullopt;
    std::vector<OtherDeviceNotice> visibleNotices = {};
};

/// The layout's State at `now`. `photo` reads a photo file of the store by name (none when unreadable).
DashboardLayout::State dashboardState(
    const DashboardFacts& facts, PermissionState notifications,
    const std::function<std::optional<platform::ui::Bitmap>(const std::string&)>& photo, platform::Date now);

/// The checklist's reading of the notification authorization: allowed, not asked, or denied for the rest.
PermissionState permissionState(platform::NotificationAuthorization status);

struct DashboardPane {
    enum class DashboardSheet { alerts, vault, capture, silenced };

    struct Sources {
        /// Any change these announce reads the facts again and re-renders the pane.
        std::vector<platform::ObservableObject*> observed = {};
        /// As `observed`, for values that no object announces: each value sent after the subscription counts.
        std::vector<platform::Publisher<platform::Unit>> changes = {};
        std::shared_ptr<KestraneStore> store = nullptr;
        /// What the shared objects hold now (the store's part included); read only after a change.
        std::function<DashboardFacts()> facts = nullptr;
        std::function<std::optional<platform::ui::Bitmap>(const std::string& file)> photo = nullptr;
        /// Reads the application's notification permission (asynchronous).
        std::function<platform::Async<PermissionState>()> notificationPermission = nullptr;
        /// "Someone asked to show the update row"; and setting it back.
        std::function<bool()> showRowRequested = nullptr;
        std::function<void()> resetShowRowRequested = nullptr;
        ReadinessHandlers readiness = {};
        /// Empties the other devices' notices and their stored key.
        std::function<void()> clearNotices = nullptr;
        /// Closes the guarded window if it is open.
        std::function<void()> closeGuardedWindow = nullptr;
        /// The content of each settings sheet; an empty one shows nothing but the Done bar.
        std::function<platform::ui::View(DashboardSheet)> sheet = nullptr;
        /// Where the activation notice arrives; the runtime's centre when none.
        platform::NoticeCenter* notices = nullptr;
    };

    Sources sources;
    std::function<void(MainPane)> show;
    std::function<void(std::optional<platform::UUID>)> showUnlock;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
