#include "Kestrane/views/advanced/live/UnlocksLive.h"

#include "Kestrane/account/Account.h"
#include "Kestrane/account/FeatureFlags.h"
#include "Kestrane/account/PushSync.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/extras/UnlockLog.h"
#include "Kestrane/extras/WatchList.h"
#include "Kestrane/vault/WebVault.h"
#include "Kestrane/views/advanced/HistoryView.h"
#include "Kestrane/views/advanced/OpenWebVault.h"
#include "Kestrane/views/advanced/UnlocksPane.h"
#include "Kestrane/views/advanced/live/PhotoCache.h"
#include "platform/foundation/Logger.h"
#include "platform/system/WebAuthentication.h"

namespace vestagon {

namespace {

using platform::ui::View;

platform::Logger& log() {
    static platform::Logger logger("unlocks");
    return logger;
}

std::vector<TripwireSpot> tripwireSpots(const WatchList& watchList) {
    std::vector<TripwireSpot> spots;
    for (const auto& t : watchList.targets.get())
        if (t.kind == WatchTarget::Kind::tripwire) spots.push_back({t.displayName, t.placeName});
    return spots;
}

/// The vault page through the same http-and-https gate as the devices and account panes.
void openVaultPage(const WebVault& vault) {
    const auto notOpened = [](bool started) {
        if (!started) log().notice("the web vault page was not opened");
    };
    const auto inBrowser = [notOpened](const std::string& page) {
        auto url = platform::URL::parse(page);
        if (url)
            platform::openInBrowser(*url, notOpened);
        else
            notOpened(false);
    };
    if (!openWebVault(inBrowser, vault.serviceURL())) notOpened(false);
}

std::function<void()> orNothing(std::function<void()> action) {
    return [action = std::move(action)] {
        if (action) action();
    };
}

}  // namespace

View unlocksPane(const AdvancedServices& services, platform::ui::Binding<std::optional<platform::UUID>> focus,
                 std::function<void()> leave, const WindowClosing& close) {
    const auto& store = services.store;
    const auto& push = services.push;
    auto& photos = *services.photos;
    UnlocksPane::Sources s;
    s.observed = {store.get(),
                  push.get(),
                  services.features.get(),
                  services.account.get(),
                  services.unlockLog.get(),
                  services.watchList.get(),
                  &photos.placesLost()};
    s.store = store;
    s.log = services.unlockLog;
    s.cellPhoto = photos.soonReader(store, PhotoCache::thumbnailWidth, PhotoCache::thumbnailHeight);
    s.photoArrivals = &photos.arrivals();
    s.detailPhoto = photos.placeholderReader(store, PhotoCache::detailWidth, PhotoCache::detailHeight);
    s.notices = [push] { return push->visibleNotices(); };
    s.email = [account = services.account] { return account->email(); };
    s.tripwires = [watchList = services.watchList] { return tripwireSpots(*watchList); };
    s.clearNotices = [push] { push->clearNotices(); };
    s.openVault = [vault = services.vault] { openVaultPage(*vault); };
    s.closeGuardedWindow = orNothing(close.guardedWindow);
    return UnlocksPane{s, std::move(focus), std::move(leave)};
}

View historyWindow(const AdvancedServices& services, const WindowClosing& close) {
    const auto& store = services.store;
    const auto& push = services.push;
    auto& photos = *services.photos;
    HistoryView::Sources s;
    s.observed = {store.get(), push.get(), services.features.get(), &photos.placesFilled()};
    s.store = store;
    s.tilePhoto = photos.soonReader(store, PhotoCache::thumbnailWidth, PhotoCache::thumbnailHeight);
    s.tileArrivals = &photos.arrivals();
    s.detailPhoto = photos.placeholderReader(store, PhotoCache::detailWidth, PhotoCache::detailHeight);
    s.notices = [push] { return push->visibleNotices(); };
    s.clearNotices = [push] { push->clearNotices(); };
    s.openVault = [vault = services.vault] { openVaultPage(*vault); };
    s.closeHistory = orNothing(close.history);
    s.closeGuardedWindow = orNothing(close.guardedWindow);
    return HistoryView{s};
}

}  // namespace vestagon
