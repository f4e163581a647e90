#include "Kestrane/advanced/live/AdvancedWindowLive.h"

#include <QCoreApplication>
#include <QPointer>

#include <filesystem>
#include <optional>

#include "Kestrane/account/Account.h"
#include "Kestrane/account/FeatureFlags.h"
#include "Kestrane/account/PushSync.h"
#include "Kestrane/account/views/AlertsView.h"
#include "Kestrane/advanced/AdvancedWindowView.h"
#include "Kestrane/advanced/DashboardPane.h"
#include "Kestrane/advanced/live/DashboardLive.h"
#include "Kestrane/advanced/live/DevicesLive.h"
#include "Kestrane/advanced/live/PhotoCache.h"
#include "Kestrane/advanced/live/UnlocksLive.h"
#include "Kestrane/alerts/AlertSender.h"
#include "Kestrane/alerts/AlertWatch.h"
#include "Kestrane/capture/CaptureSettings.h"
#include "Kestrane/capture/views/CaptureSettingsView.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/extras/WatchList.h"
#include "Kestrane/extras/views/WatchedPane.h"
#include "Kestrane/settings/SilencedAlertView.h"
#include "Kestrane/upkeep/UpdateDriver.h"
#include "Kestrane/upkeep/UpdateState.h"
#include "Kestrane/upkeep/WhatsNewCenter.h"
#include "Kestrane/vault/WebVault.h"
#include "Kestrane/vault/views/WebVaultView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/Logger.h"
#include "platform/host/ClipPlayerView.h"
#include "platform/media/V4L2CaptureSession.h"
#include "platform/system/DesktopFiles.h"
#include "platform/system/LoginItems.h"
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

DashboardFacts liveFacts(const std::shared_ptr<KestraneStore>& store) {
    auto& account = Account::shared();
    auto& vault = WebVault::shared();
    auto& updates = UpdateState::shared();
    auto& capture = CaptureSettings::shared();
    auto& watchList = WatchList::shared();
    auto& features = FeatureFlags::shared();
    auto alerts = AlertSender::shared();
    auto watch = AlertWatch::shared();
    const auto keys = vault.currentKeys();
    DashboardFacts f;
    f.armed = store->armed.get();
    f.blind = store->blindReason.get();
    f.secondsOn = store->armedFor();
    f.armedBy = armedByKey(store->armedBy.get());
    f.events = store->events.get();
    f.historyUnlocked = store->historyUnlocked.get();
    f.recordVideo = capture.recordVideo();
    f.captureSummary = capture.summary();
    f.email = account.email();
    f.canSendAlerts = alerts && alerts->canSendAlerts();
    f.vault = {.signedIn = account.isSignedIn(),
               .setUp = vault.isSetUp(),
               .saving = vault.isSaving(),
               .sharedWithOrg = keys && !keys->orgs.empty(),
               .setupStarted = vault.setupStarted.get()};
    f.lastCheckIn = watch ? watch->lastCheckIn.get() : std::nullopt;
    f.sendsWhenSilenced = watch && watch->sendsWhenSilenced.get();
    f.includesFirstPhoto = watch && watch->includesFirstPhoto.get();
    f.features = features.current.get();
    f.targets = watchList.targets.get();
    f.watchedSummary = watchList.summary(f.features);
    f.login = DashboardFolders::shared().login();
    f.camera = DashboardFolders::shared().camera();
    f.updateAvailable = updates.available.get();
    f.installsAtLock = updates.installsAtLock.get();
    f.shortVersion = platform::Bundle::main().shortVersion();
    f.visibleNotices = PushSync::shared().visibleNotices();
    return f;
}

View dashboard(AdvancedWindowView::Show show, AdvancedWindowView::ShowUnlock showUnlock) {
    auto store = KestraneStore::sharedPointer();
    DashboardPane::Sources s;
    s.store = store;
    s.observed = {store.get(),          AlertSender::shared().get(), &Account::shared(),
                  &WebVault::shared(),  &UpdateState::shared(),      &CaptureSettings::shared(),
                  &WatchList::shared(), &FeatureFlags::shared(),     &PushSync::shared()};
    s.observed.push_back(&DashboardFolders::shared());
    // The check-in watch announces no changes: its values are followed one by one.
    if (auto watch = AlertWatch::shared())
        s.changes = {watch->lastCheckIn.publisher().signal(), watch->sendsWhenSilenced.publisher().signal(),
                     watch->includesFirstPhoto.publisher().signal()};
    s.facts = [store] { return liveFacts(store); };
    // Twice the card's 112 x 63 points, for sharp pictures on dense screens; read through the store like the
    // history's photos, from the same cache.
    s.photo = PhotoCache::shared().reader(store, 224, 126);
    s.notificationPermission = []() -> platform::Async<PermissionState> {
        auto permission = platform::makeNotificationPermission();
        auto reading = permission->authorizationStatus();
        platform::NotificationAuthorization status = co_await reading;
        co_return permissionState(status);
    };
    s.showRowRequested = [] { return UpdateState::shared().showRowRequested.get(); };
    s.resetShowRowRequested = [] { UpdateState::shared().showRowRequested = false; };
    s.readiness = {.openSettings =
                       [](const std::string& address) {
                           if (!platform::makeSystemSettingsPages()->open(address))
                               log().notice("dashboard: the settings page was not opened");
                       },
                   .checkForUpdates =
                       [] {
                           if (auto driver = UpdateDriver::shared()) driver->checkForUpdates();
                       }};
    s.clearNotices = [] { PushSync::shared().clearNotices(); };
    s.closeGuardedWindow = lateClosing().guardedWindow;
    s.sheet = [](DashboardPane::DashboardSheet which) {
        switch (which) {
            case DashboardPane::DashboardSheet::capture: return View(CaptureSettingsView());
            case DashboardPane::DashboardSheet::alerts: return View(AlertsView{});
            case DashboardPane::DashboardSheet::vault: return View(WebVaultView{});
            case DashboardPane::DashboardSheet::silenced: return View(SilencedAlertView{});
        }
        return platform::ui::EmptyView();
    };
    return DashboardPane{s, std::move(show), std::move(showUnlock)};
}

}  // namespace

View advancedWindowRoot(MainPane pane, std::function<void()> useSimpleView, std::function<View()> home) {
    auto store = KestraneStore::sharedPointer();
    auto defaults = platform::Defaults::standardShared();
    AdvancedWindowView::Sources sources{.observed = {store.get(), &Account::shared(), &WatchList::shared(),
                                                     &FeatureFlags::shared(), &WhatsNewCenter::shared()},
                                        .email = [] { return Account::shared().email(); },
                                        .unconfirmed = [store] { return static_cast<int>(store->events.get().size()); },
                                        .watchTargets = [] { return WatchList::shared().targets.get(); },
                                        .features = [] { return FeatureFlags::shared().current.get(); },
                                        .shortVersion = [] { return platform::Bundle::main().shortVersion(); },
                                        .requestedPlace =
                                            [] {
                                                auto place = WhatsNewCenter::shared().placeRequested.get();
                                                return place ? std::optional<std::string>(WhatsNew::text(*place))
                                                             : std::nullopt;
                                            },
                                        .storedViewMode = [defaults] { return defaults->stringForKey(viewModeKey); },
                                        .notices = nullptr};
    AdvancedWindowView::Panes panes;
    panes.dashboard = dashboard;
    panes.unlocks = [](auto focus, auto leave) {
        return unlocksPane(std::move(focus), std::move(leave), lateClosing());
    };
    panes.watched = [] { return View(WatchedPane()); };
    panes.devices = devicesPane;
    panes.account = accountPane;
    panes.home = std::move(home);
    return View(AdvancedWindowView{sources, panes, pane, std::move(useSimpleView)});
}

AdvancedWindowMakers advancedWindowMakers() {
    platform::host::registerClipPlayerView();
    return {.advanced =
                [](MainPane pane, std::function<void()> useSimpleView) {
                    return advancedWindowRoot(pane, std::move(useSimpleView), nullptr);
                },
            .history = [] { return historyWindow(lateClosing()); }};
}

void connectAdvancedWindow(WindowClosing closing) { connectedClosing() = std::move(closing); }

}  // namespace vestagon
