#include "Kestrane/advanced/live/UnlocksLive.h"

#include <list>
#include <unordered_map>

#include "Kestrane/account/Account.h"
#include "Kestrane/account/FeatureFlags.h"
#include "Kestrane/account/PushSync.h"
#include "Kestrane/advanced/HistoryView.h"
#include "Kestrane/advanced/UnlocksPane.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/extras/UnlockLog.h"
#include "Kestrane/extras/WatchList.h"
#include "Kestrane/vault/WebVault.h"
#include "platform/foundation/Logger.h"
#include "platform/media/ThumbnailLoader.h"
#include "platform/system/WebAuthentication.h"

namespace vestagon {

namespace {

using platform::ui::Bitmap;
using platform::ui::View;

platform::Logger& log() {
    static platform::Logger logger("unlocks");
    return logger;
}

/// Unlock photos decoded at a shown size, the most recently used kept up to a byte budget. A file that
/// changed (size or modification time) is read again. Returning the same bitmap for the same picture lets
/// the host keep its converted copy too.
class PhotoCache {
public:
    explicit PhotoCache(std::size_t budget) : budget_(budget) {}

    std::optional<Bitmap> read(const std::filesystem::path& file, int width, int height) {
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        if (error) return std::nullopt;
        const auto written = std::filesystem::last_write_time(file, error);
        if (error) return std::nullopt;
        const std::string key = file.string() + '\n' + std::to_string(width) + 'x' + std::to_string(height) + '\n' +
                                std::to_string(size) + '\n' + std::to_string(written.time_since_epoch().count());
        if (auto kept = index_.find(key); kept != index_.end()) {
            order_.splice(order_.begin(), order_, kept->second);
            return kept->second->second;
        }
        auto image = thumbnails_.load(file, width, height);
        if (!image) return std::nullopt;
        std::vector<std::uint8_t> rgba;
        rgba.reserve(image->pixels.size() / 3 * 4);
        for (std::size_t i = 0; i + 2 < image->pixels.size(); i += 3)
            rgba.insert(rgba.end(), {image->pixels[i], image->pixels[i + 1], image->pixels[i + 2], 255});
        Bitmap bitmap(image->width, image->height, std::move(rgba));
        bytes_ += bitmap.rgba().size();
        order_.emplace_front(key, bitmap);
        index_[key] = order_.begin();
        while (bytes_ > budget_ && order_.size() > 1) {
            bytes_ -= order_.back().second.rgba().size();
            index_.erase(order_.back().first);
            order_.pop_back();
        }
        return bitmap;
    }

private:
    using Entry = std::pair<std::string, Bitmap>;
    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::list<Entry> order_;  // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    // Our own cache keeps the pictures; the loader's only spares a decode between two sizes of one file.
    platform::ThumbnailLoader thumbnails_{8};
};

PhotoCache& photos() {
    // A thousand list cells and a few details fit.
    static PhotoCache cache(64u << 20);
    return cache;
}

/// Reads an unlock's photo by its stored name, only through the store's lookup of unlock files, at twice
/// the points it is shown at.
PhotoReader photoReader(const std::shared_ptr<KestraneStore>& store, int width, int height) {
    std::weak_ptr<KestraneStore> weak = store;
    return [weak, width, height](const std::string& name) -> std::optional<Bitmap> {
        auto s = weak.lock();
        if (!s) return std::nullopt;
        auto path = s->photoURL(name);
        if (!path) return std::nullopt;
        return photos().read(*path, width, height);
    };
}

std::vector<TripwireSpot> tripwireSpots() {
    std::vector<TripwireSpot> spots;
    for (const auto& t : WatchList::shared().targets.get())
        if (t.kind == WatchTarget::Kind::tripwire) spots.push_back({t.displayName, t.placeName});
    return spots;
}

void openVaultPage() {
    if (!platform::openInBrowser(WebVault::shared().vaultPageURL())) log().notice("the web vault page was not opened");
}

std::function<void()> closing(WindowsAccess windows, WindowKind kind) {
    return [windows = std::move(windows), kind] {
        if (auto w = windows ? windows() : nullptr) w->close(kind);
    };
}

}  // namespace

View unlocksPane(platform::ui::Binding<std::optional<platform::UUID>> focus, std::function<void()> leave,
                 WindowsAccess windows) {
    auto store = KestraneStore::sharedPointer();
    auto unlockLog = UnlockLog::sharedPointer();
    UnlocksPane::Sources s;
    s.observed = {store.get(), &PushSync::shared(), &FeatureFlags::shared(), &Account::shared(), unlockLog.get(),
                  &WatchList::shared()};
    s.store = store;
    s.log = unlockLog;
    // The cell shows 64 x 36 points, the detail column up to about 640.
    s.cellPhoto = photoReader(store, 128, 72);
    s.detailPhoto = photoReader(store, 1280, 720);
    s.notices = [] { return PushSync::shared().visibleNotices(); };
    s.email = [] { return Account::shared().email(); };
    s.tripwires = tripwireSpots;
    s.clearNotices = [] { PushSync::shared().clearNotices(); };
    s.openVault = openVaultPage;
    s.closeGuardedWindow = closing(windows, WindowKind::confirm);
    return UnlocksPane{s, std::move(focus), std::move(leave)};
}

View historyWindow(WindowsAccess windows) {
    auto store = KestraneStore::sharedPointer();
    HistoryView::Sources s;
    s.observed = {store.get(), &PushSync::shared(), &FeatureFlags::shared()};
    s.store = store;
    // A tile's photo area is 190 points high and about as wide; the detail is 460 wide.
    s.tilePhoto = photoReader(store, 400, 380);
    s.detailPhoto = photoReader(store, 920, 518);
    s.notices = [] { return PushSync::shared().visibleNotices(); };
    s.clearNotices = [] { PushSync::shared().clearNotices(); };
    s.openVault = openVaultPage;
    s.closeHistory = [windows] {
        if (auto w = windows ? windows() : nullptr) w->closeHistory();
    };
    s.closeGuardedWindow = closing(windows, WindowKind::confirm);
    return HistoryView{s};
}

}  // namespace vestagon
