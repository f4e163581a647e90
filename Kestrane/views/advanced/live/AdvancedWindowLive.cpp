#include "Kestrane/views/advanced/live/AdvancedWindowLive.h"

#include <optional>

#include "Kestrane/account/Account.h"
#include "Kestrane/account/FeatureFlags.h"
#include "Kestrane/account/PushSync.h"
#include "Kestrane/alerts/AlertSender.h"
#include "Kestrane/alerts/AlertWatch.h"
#include "Kestrane/capture/CaptureSettings.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/extras/LockSignals.h"
#include "Kestrane/extras/WatchList.h"
#include "Kestrane/upkeep/UpdateDriver.h"
#include "Kestrane/upkeep/UpdateState.h"
#include "Kestrane/upkeep/WhatsNewCenter.h"
#include "Kestrane/vault/WebVault.h"
#include "Kestrane/views/account/AlertsView.h"
#include "Kestrane/views/advanced/AdvancedWindowView.h"
#include "Kestrane/views/advanced/DashboardPane.h"
#include "Kestrane/views/advanced/live/DashboardFolders.h"
#include "Kestrane/views/advanced/live/DevicesLive.h"
#include "Kestrane/views/advanced/live/PhotoCache.h"
#include "Kestrane/views/advanced/live/UnlocksLive.h"
#include "Kestrane/views/capture/CaptureSettingsView.h"
#include "Kestrane/views/extras/WatchListView.h"
#include "Kestrane/views/extras/WatchedPane.h"
#include "Kestrane/views/settings/SilencedAlertView.h"
#include "Kestrane/views/vault/WebVaultView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/Logger.h"
#include "platform/host/ClipPlayerView.h"
#include "platform/media/V4L2CaptureSession.h"
#include "platform/system/DesktopFiles.h"
#include "platform/system/InstalledCopy.h"
#include "platform/system/LocationServices.h"
#include "platform/system/NotificationPermission.h"
#include "platform/system/SystemSettingsPages.h"

namespace vestagon {

namespace {

using platform::ui::View;

platform::Logger& log() {
    static platform::Logger logger("advanced");
    return logger;
}

WindowClosing& connectedClosing() {
    static WindowClosing closing;
    return closing;
}

/// Closers that reach the connected ones when called, so that views made before the connection close too.
WindowClosing lateClosing() {
    return {.guardedWindow =
                [] {
                    if (auto& close = connectedClosing().guardedWindow) close();
                },
            .history =
                [] {
                    if (auto& close = connectedClosing().history) close();
                }};
}

std::optional<std::string> armedByKey(const std::optional<ArmSource>& source) {
    if (!source) return std::nullopt;
    auto json = source->toJson();
    if (!json.is_object() || !json.contains("by") || !json["by"].is_string()) return std::nullopt;
    return json["by"].get<std::string>();
}

DashboardFacts liveFacts(const AdvancedServices& s, DashboardFolders& folders) {
    const auto& store = s.store;
    auto& vault = *s.vault;
    auto& watchList = *s.watchList;
    const auto& watch = s.watch;
    const auto keys = vault.currentKeys();
    DashboardFacts f;
    f.armed = store->armed.get();
    f.blind = store->blindReason.get();
    f.secondsOn = store->armedFor();
    f.armedBy = armedByKey(store->armedBy.get());
    f.unlocks = DashboardUnlocks::of(*store);
    f.historyUnlocked = store->historyUnlocked.get();
    f.recordVideo = s.capture->recordVideo();
    f.captureSummary = s.capture->summary();
    f.email = s.account->email();
    f.canSendAlerts = s.alerts && s.alerts->canSendAlerts();
    f.vault = {.signedIn = s.account->isSignedIn(),
               .setUp = vault.isSetUp(),
               .saving = vault.isSaving(),
               .sharedWithOrg = keys && !keys->orgs.empty(),
               .setupStarted = vault.setupStarted.get()};
    f.lastCheckIn = watch ? watch->lastCheckIn.get() : std::nullopt;
    f.sendsWhenSilenced = watch && watch->sendsWhenSilenced.get();
    f.includesFirstPhoto = watch && watch->includesFirstPhoto.get();
    f.features = s.features->current.get();
    f.targets = watchList.targets.get();
    f.watchedSummary = watchList.summary(f.features);
    f.login = folders.login();
    f.camera = folders.camera();
    f.cameraFound = folders.cameraFound();
    f.updateAvailable = s.updates->available.get();
    f.installsAtLock = s.updates->installsAtLock.get();
    f.shortVersion = platform::Bundle::main().shortVersion();
    f.place = platform::runningProgramPlace();
    f.visibleNotices = s.push->visibleNotices();
    return f;
}

/// The watched pane and its list page over the window's objects.
View watchedPane(const AdvancedServices& s) {
    return View(WatchedPane{.store = s.store,
                            .watchList = s.watchList,
                            .features = s.features,
                            .lockSignals = lockSignals(),
                            .listPage = [s] {
                                WatchListView page;
                                page.list = s.watchList;
                                page.features = s.features;
                                page.store = s.store;
                                return View(page);
                            }});
}

/// The dashboard's sheets over the window's objects.
View dashboardSheet(const AdvancedServices& s, DashboardPane::DashboardSheet which) {
    switch (which) {
        case DashboardPane::DashboardSheet::capture:
            return View(CaptureSettingsView(*s.capture, s.store, platform::liveCaptureDevices(),
                                            platform::liveLocationServices()));
        case DashboardPane::DashboardSheet::alerts:
            return View(AlertsView{.alerts = s.alerts,
                                   .account = s.account,
                                   .capture = s.capture,
                                   .defaults = s.defaults,
                                   .appearance = s.appearance});
        case DashboardPane::DashboardSheet::vault:
            return View(WebVaultView{.vault = s.vault, .account = s.account, .store = s.store, .capture = s.capture});
        case DashboardPane::DashboardSheet::silenced:
            return View(SilencedAlertView{.watch = s.watch, .account = s.account, .store = s.store});
    }
    return platform::ui::EmptyView();
}

View dashboard(const AdvancedServices& services, AdvancedWindowView::Show show,
               AdvancedWindowView::ShowUnlock showUnlock) {
    const auto& store = services.store;
    DashboardPane::Sources s;
    s.store = store;
    s.observed = {store.get(),
                  services.alerts.get(),
                  services.account.get(),
                  services.vault.get(),
                  services.updates.get(),
                  services.capture,
                  services.watchList.get(),
                  services.features.get(),
                  services.push.get(),
                  &DashboardFolders::shared()};
    // The check-in watch announces no changes: its values are followed one by one.
    if (const auto& watch = services.watch)
        s.changes = {watch->lastCheckIn.publisher().signal(), watch->sendsWhenSilenced.publisher().signal(),
                     watch->includesFirstPhoto.publisher().signal()};
    s.facts = [services] { return liveFacts(services, DashboardFolders::shared()); };
    // Twice the card's 112 x 63 points, for sharp pictures on dense screens; read through the store like the
    // history's photos, from the same cache.
    s.photo = services.photos->reader(store, 224, 126);
    s.notificationPermission = []() -> platform::Async<PermissionState> {
        auto permission = platform::makeNotificationPermission();
        auto reading = permission->authorizationStatus();
        platform::NotificationAuthorization status = co_await reading;
        co_return permissionState(status);
    };
    s.showRowRequested = [updates = services.updates] { return updates->showRowRequested.get(); };
    s.resetShowRowRequested = [updates = services.updates] { updates->showRowRequested = false; };
    s.readiness = {.openSettings =
                       [](const std::string& address) {
                           if (!platform::makeSystemSettingsPages()->open(address))
                               log().notice("dashboard: the settings page was not opened");
                       },
                   .checkForUpdates =
                       [driver = services.updateDriver] {
                           if (driver) driver->checkForUpdates();
                       }};
    s.clearNotices = [push = services.push] { push->clearNotices(); };
    s.closeGuardedWindow = lateClosing().guardedWindow;
    s.sheet = [services](DashboardPane::DashboardSheet which) { return dashboardSheet(services, which); };
    return DashboardPane{s, std::move(show), std::move(showUnlock)};
}

}  // namespace

View advancedWindowRoot(const AdvancedServices& services, MainPane pane, std::function<void()> useSimpleView,
                        std::function<View()> home) {
    const auto& store = services.store;
    AdvancedWindowView::Sources sources{
        .observed = {store.get(), services.account.get(), services.watchList.get(), services.features.get(),
                     services.whatsNew},
        .email = [account = services.account] { return account->email(); },
        .unconfirmed = [store] { return static_cast<int>(store->events.get().size()); },
        .watchTargets = [watchList = services.watchList] { return watchList->targets.get(); },
        .features = [features = services.features] { return features->current.get(); },
        .shortVersion = [] { return platform::Bundle::main().shortVersion(); },
        .requestedPlace =
            [whatsNew = services.whatsNew] {
                auto place = whatsNew->placeRequested.get();
                return place ? std::optional<std::string>(WhatsNew::text(*place)) : std::nullopt;
            },
        .storedViewMode = [defaults = services.defaults] { return defaults->stringForKey(viewModeKey); },
        .notices = nullptr};
    AdvancedWindowView::Panes panes;
    panes.dashboard = [services](auto show, auto showUnlock) {
        return dashboard(services, std::move(show), std::move(showUnlock));
    };
    panes.unlocks = [services](auto focus, auto leave) {
        return unlocksPane(services, std::move(focus), std::move(leave), lateClosing());
    };
    panes.watched = [services] { return watchedPane(services); };
    panes.devices = [services] { return devicesPane(services); };
    panes.account = [services] { return accountPane(services); };
    panes.home = std::move(home);
    return View(AdvancedWindowView{sources, panes, pane, std::move(useSimpleView)});
}

AdvancedWindowMakers advancedWindowMakers(const std::function<AdvancedServices()>& services) {
    platform::host::registerClipPlayerView();
    return {.advanced =
                [services](MainPane pane, std::function<void()> useSimpleView) {
                    return advancedWindowRoot(services(), pane, std::move(useSimpleView), nullptr);
                },
            .history = [services] { return historyWindow(services(), lateClosing()); }};
}

void connectAdvancedWindow(WindowClosing closing) { connectedClosing() = std::move(closing); }

}  // namespace vestagon
