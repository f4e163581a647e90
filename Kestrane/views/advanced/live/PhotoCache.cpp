#include "Kestrane/views/advanced/live/PhotoCache.h"

#include <sys/stat.h>

#include "Kestrane/core/KestraneStore.h"
#include "platform/foundation/Files.h"
#include "platform/host/MemoryRelief.h"
#include "platform/media/JpegImage.h"
#include "platform/runtime/After.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Task.h"

namespace vestagon {

using platform::ui::Bitmap;

namespace {

Bitmap toBitmap(const platform::RGBImage& image) {
    // Sized once and filled in a plain loop: a detail photo has near a million pixels, and this runs on the
    // main thread for it.
    const std::size_t count = image.pixels.size() / 3;
    std::vector<std::uint8_t> rgba(count * 4);
    const std::uint8_t* from = image.pixels.data();
    std::uint8_t* to = rgba.data();
    for (std::size_t i = 0; i < count; ++i, from += 3, to += 4) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        to[3] = 255;
    }
    return Bitmap(image.width, image.height, std::move(rgba));
}

/// Reads and decodes on a worker thread; touches nothing of the cache.
std::optional<Bitmap> decodeOff(const PhotoCache::Decoder& decoder, const std::filesystem::path& file, int width,
                                int height) {
    platform::FileRead read = platform::readFile(file);
    if (!read.ok()) return std::nullopt;
    auto image = decoder(*read.data, std::max(width, 0), std::max(height, 0));
    if (!image || image->empty()) return std::nullopt;
    return toBitmap(*image);
}

}  // namespace

PhotoCache::PhotoCache(std::size_t budget, Decoder decoder) : budget_(budget), decoder_(std::move(decoder)) {
    if (!decoder_)
        decoder_ = [](const platform::Data& jpeg, int width, int height) {
            return platform::decodeJpegRGB(jpeg, width, height);
        };
}

std::optional<std::string> PhotoCache::keyOf(const std::filesystem::path& file, int width, int height) {
    // One stat for the size and the time: every row asks on every drawing.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return file.string() + '\n' + std::to_string(width) + 'x' + std::to_string(height) + '\n' +
           std::to_string(info.st_size) + '\n' + std::to_string(info.st_mtim.tv_sec) + '.' +
           std::to_string(info.st_mtim.tv_nsec);
}

std::optional<Bitmap> PhotoCache::kept(const std::string& key) {
    auto found = index_.find(key);
    if (found == index_.end()) return std::nullopt;
    order_.splice(order_.begin(), order_, found->second);
    return found->second->second;
}

void PhotoCache::keep(const std::string& key, const Bitmap& bitmap) {
    if (index_.count(key)) return;
    bytes_ += bitmap.rgba().size();
    order_.emplace_front(key, bitmap);
    index_[key] = order_.begin();
    while (bytes_ > budget_ && order_.size() > 1) {
        bytes_ -= order_.back().second.rgba().size();
        index_.erase(order_.back().first);
        order_.pop_back();
    }
}

std::optional<Bitmap> PhotoCache::read(const std::filesystem::path& file, int width, int height) {
    const auto key = keyOf(file, width, height);
    if (!key) return std::nullopt;
    if (auto bitmap = kept(*key)) return bitmap;
    auto image = thumbnails_.load(file, width, height);
    if (!image) return std::nullopt;
    Bitmap bitmap = toBitmap(*image);
    keep(*key, bitmap);
    return bitmap;
}

std::optional<Bitmap> PhotoCache::readSoon(const std::filesystem::path& file, int width, int height) {
    const auto key = keyOf(file, width, height);
    if (!key) return std::nullopt;
    if (auto bitmap = kept(*key)) return bitmap;
    if (!pending_.count(*key)) decodeSoon(file, width, height, *key, false);
    return std::nullopt;
}

std::optional<Bitmap> PhotoCache::readOrPlaceholder(const std::filesystem::path& file, int width, int height) {
    const auto key = keyOf(file, width, height);
    if (!key || unreadable_.count(*key)) return std::nullopt;
    if (auto bitmap = kept(*key)) return bitmap;
    if (auto p = pending_.find(*key); p != pending_.end())
        p->second.holdsPlace = true;
    else
        decodeSoon(file, width, height, *key, true);
    return Bitmap();
}

void PhotoCache::decodeSoon(const std::filesystem::path& file, int width, int height, const std::string& key,
                            bool holdsPlace) {
    pending_[key] = {generation_, holdsPlace};
    ++decodesOff_;
    queued_.push_back({file, width, height, key, generation_});
    if (startPosted_) return;
    startPosted_ = true;
    platform::runtime().loop().post([weak = std::weak_ptr<PhotoCache*>(self_)] {
        if (auto self = weak.lock()) {
            (**self).startPosted_ = false;
            (**self).startQueued();
        }
    });
}

void PhotoCache::startQueued() {
    while (running_ < maxDecodesAtOnce && !queued_.empty()) {
        Queued next = std::move(queued_.front());
        queued_.pop_front();
        ++running_;
        std::weak_ptr<PhotoCache*> weak = self_;
        platform::spawn([weak, next = std::move(next), decoder = decoder_]() -> platform::Async<void> {
            auto decode = platform::onWorker([decoder, file = next.file, width = next.width, height = next.height] {
                return decodeOff(decoder, file, width, height);
            });
            std::optional<Bitmap> bitmap = co_await decode;
            auto self = weak.lock();
            if (!self) co_return;
            PhotoCache& cache = **self;
            --cache.running_;
            const std::string& key = next.key;
            // A clear since: the picture is not kept, and the rows that still want it start it again.
            bool awaited = false;
            if (auto p = cache.pending_.find(key);
                p != cache.pending_.end() && p->second.generation == next.generation) {
                awaited = p->second.holdsPlace;
                cache.pending_.erase(p);
            }
            if (bitmap && next.generation == cache.generation_) {
                cache.keep(key, *bitmap);
                cache.unannounced_ = cache.arrived_ = true;
                cache.filled_ = cache.filled_ || awaited;
            } else if (awaited) {
                // The placeholder waiting for it gives way to the note that there is no photo.
                cache.unreadable_.insert(key);
                cache.unannounced_ = cache.filled_ = cache.lost_ = true;
            }
            cache.startQueued();
            cache.decodeEnded();
        });
    }
}

void PhotoCache::decodeEnded() {
    if (!unannounced_) return;
    if (pending_.empty()) return announce();
    if (announceLater_ && !announceLater_.isFinished()) return;
    std::weak_ptr<PhotoCache*> weak = self_;
    announceLater_ = platform::after(batchWait, [weak] {
        if (auto self = weak.lock()) (**self).announce();
    });
}

void PhotoCache::announce() {
    announceLater_.cancel();
    if (!unannounced_) return;
    unannounced_ = false;
    const bool arrived = std::exchange(arrived_, false);
    const bool filled = std::exchange(filled_, false);
    const bool lost = std::exchange(lost_, false);
    objectWillChange.send(platform::Unit{});
    if (arrived) arrivals_.objectWillChange.send(platform::Unit{});
    if (filled) placesFilled_.objectWillChange.send(platform::Unit{});
    if (lost) placesLost_.objectWillChange.send(platform::Unit{});
}

PhotoReader PhotoCache::readerThrough(std::weak_ptr<KestraneStore> store, int width, int height, PathRead read) {
    return [this, store = std::move(store), width, height, read](const std::string& name) -> std::optional<Bitmap> {
        auto s = store.lock();
        if (!s) return std::nullopt;
        auto path = s->photoURL(name);
        if (!path) return std::nullopt;
        return (this->*read)(*path, width, height);
    };
}

PhotoReader PhotoCache::reader(std::weak_ptr<KestraneStore> store, int width, int height) {
    return readerThrough(std::move(store), width, height, &PhotoCache::read);
}

PhotoReader PhotoCache::soonReader(std::weak_ptr<KestraneStore> store, int width, int height) {
    return readerThrough(std::move(store), width, height, &PhotoCache::readSoon);
}

PhotoReader PhotoCache::placeholderReader(std::weak_ptr<KestraneStore> store, int width, int height) {
    return readerThrough(std::move(store), width, height, &PhotoCache::readOrPlaceholder);
}

void PhotoCache::clear() {
    order_.clear();
    index_.clear();
    pending_.clear();
    queued_.clear();
    unreadable_.clear();
    unannounced_ = arrived_ = filled_ = lost_ = false;
    announceLater_.cancel();
    ++generation_;
    bytes_ = 0;
}

PhotoCache& PhotoCache::shared() {
    static PhotoCache cache(std::size_t{96} << 20);
    // The pictures serve the windows that show them: with the last window gone, none is kept.
    static platform::ObserverToken emptied = platform::hasRuntime()
                                                 ? platform::runtime().notices().addObserver(
                                                       platform::host::lastWindowGone,
                                                       [](const platform::Notice&) {
                                                           cache.clear();
                                                           cache.thumbnails_ = platform::ThumbnailLoader{4};
                                                       })
                                                 : platform::ObserverToken();
    return cache;
}

}  // namespace vestagon
