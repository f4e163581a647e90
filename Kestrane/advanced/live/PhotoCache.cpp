#include "Kestrane/advanced/live/PhotoCache.h"

#include "Kestrane/core/KestraneStore.h"
#include "platform/host/MemoryRelief.h"
#include "platform/runtime/Runtime.h"

namespace vestagon {

using platform::ui::Bitmap;

std::optional<Bitmap> PhotoCache::read(const std::filesystem::path& file, int width, int height) {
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

PhotoReader PhotoCache::reader(std::weak_ptr<KestraneStore> store, int width, int height) {
    return [this, store = std::move(store), width, height](const std::string& name) -> std::optional<Bitmap> {
        auto s = store.lock();
        if (!s) return std::nullopt;
        auto path = s->photoURL(name);
        if (!path) return std::nullopt;
        return read(*path, width, height);
    };
}

void PhotoCache::clear() {
    order_.clear();
    index_.clear();
    bytes_ = 0;
}

PhotoCache& PhotoCache::shared() {
    static PhotoCache cache(std::size_t{96} << 20);
    // The pictures serve the windows that show them: with the last window gone, none is kept.
    static platform::ObserverToken emptied =
        platform::hasRuntime() ? platform::runtime().notices().addObserver(platform::host::lastWindowGone,
                                                                             [](const platform::Notice&) {
                                                                                 cache.clear();
                                                                                 cache.thumbnails_ = platform::ThumbnailLoader{4};
                                                                             })
                               : platform::ObserverToken();
    return cache;
}

}  // namespace vestagon
