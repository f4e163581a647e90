#include "Kestrane/advanced/live/UnlocksLive.h"

#include "Kestrane/account/Account.h"
#include "Kestrane/account/FeatureFlags.h"
#include "Kestrane/account/PushSync.h"
#include "Kestrane/advanced/HistoryView.h"
#include "Kestrane/advanced/OpenWebVault.h"
#include "Kestrane/advanced/UnlocksPane.h"
#include "Kestrane/advanced/live/PhotoCache.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/extras/UnlockLog.h"
#include "Kestrane/extras/WatchList.h"
#include "Kestrane/vault/WebVault.h"
#include "platform/foundation/Logger.h"
#include "platform/system/WebAuthentication.h"

namespace vestagon {

namespace {

using platform::ui::View;

platform::Logger& log() {
    static platform::Logger logger("unlocks");
    return logger;
}

std::vector<TripwireSpot> tripwireSpots() {
    std::vector<TripwireSpot> spots;
    for (const auto& t : WatchList::shared().targets.get())
        if (t.kind == WatchTarget::Kind::tripwire) spots.push_back({t.displayName, t.placeName});
    return spots;
}

/// The vault page through the same http-and-https gate as the devices and account panes.
void openVaultPage() {
    bool opened = false;
    const auto inBrowser = [&opened](const std::string& page) {
        auto url = platform::URL::parse(page);
        opened = url && platform::openInBrowser(*url);
    };
    (void)openWebVault(inBrowser, WebVault::shared().serviceURL());
    if (!opened) log().notice("the web vault page was not opened");
}

std::function<void()> orNothing(std::function<void()> action) {
    return [action = std::move(action)] {
        if (action) action();
    };
}

}  // namespace

View unlocksPane(platform::ui::Binding<std::optional<platform::UUID>> focus, std::function<void()> leave,
                 WindowClosing close) {
    auto store = KestraneStore::sharedPointer();
    auto unlockLog = UnlockLog::sharedPointer();
    UnlocksPane::Sources s;
    s.observed = {store.get(),     &PushSync::shared(),  &FeatureFlags::shared(), &Account::shared(),
                  unlockLog.get(), &WatchList::shared(), &PhotoCache::shared()};
    s.store = store;
    s.log = unlockLog;
    auto& photos = PhotoCache::shared();
    s.cellPhoto = photos.soonReader(store, PhotoCache::thumbnailWidth, PhotoCache::thumbnailHeight);
    s.detailPhoto = photos.reader(store, PhotoCache::detailWidth, PhotoCache::detailHeight);
    s.notices = [] { return PushSync::shared().visibleNotices(); };
    s.email = [] { return Account::shared().email(); };
    s.tripwires = tripwireSpots;
    s.clearNotices = [] { PushSync::shared().clearNotices(); };
    s.openVault = openVaultPage;
    s.closeGuardedWindow = orNothing(close.guardedWindow);
    return UnlocksPane{s, std::move(focus), std::move(leave)};
}

View historyWindow(WindowClosing close) {
    auto store = KestraneStore::sharedPointer();
    HistoryView::Sources s;
    s.observed = {store.get(), &PushSync::shared(), &FeatureFlags::shared(), &PhotoCache::shared()};
    s.store = store;
    auto& photos = PhotoCache::shared();
    s.tilePhoto = photos.soonReader(store, PhotoCache::thumbnailWidth, PhotoCache::thumbnailHeight);
    s.detailPhoto = photos.reader(store, PhotoCache::detailWidth, PhotoCache::detailHeight);
    s.notices = [] { return PushSync::shared().visibleNotices(); };
    s.clearNotices = [] { PushSync::shared().clearNotices(); };
    s.openVault = openVaultPage;
    s.closeHistory = orNothing(close.history);
    s.closeGuardedWindow = orNothing(close.guardedWindow);
    return HistoryView{s};
}

}  // namespace vestagon
