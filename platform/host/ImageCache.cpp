#include "platform/host/ImageCache.h"

namespace platform::host {

const QImage& ImageCache::imageOf(const platform::ui::Bitmap& bitmap) {
    const void* key = bitmap.rgba().data();
    if (auto kept = index_.find(key); kept != index_.end()) {
        order_.splice(order_.begin(), order_, kept->second);
        return order_.front().second;
    }
    dropUnheld();
    // The image reads the bitmap's own pixels, which the entry keeps alive and which never change.
    QImage view(bitmap.rgba().data(), bitmap.width(), bitmap.height(), qsizetype{bitmap.width()} * 4,
                QImage::Format_RGBA8888);
    ++conversions_;
    order_.emplace_front(bitmap, std::move(view));
    index_[key] = order_.begin();
    bytes_ += static_cast<std::size_t>(order_.front().second.sizeInBytes());
    // The newest image stays even when it alone is over the budget: it is about to be drawn.
    while (bytes_ > budget_ && order_.size() > 1) drop(std::prev(order_.end()));
    return order_.front().second;
}

void ImageCache::dropUnheld() {
    for (auto entry = order_.begin(); entry != order_.end();) {
        auto next = std::next(entry);
        if (entry->first.holders() == 1) drop(entry);
        entry = next;
    }
}

void ImageCache::drop(std::list<Entry>::iterator entry) {
    bytes_ -= static_cast<std::size_t>(entry->second.sizeInBytes());
    index_.erase(entry->first.rgba().data());
    order_.erase(entry);
}

void ImageCache::clear() {
    index_.clear();
    order_.clear();
    bytes_ = 0;
}

constinit platform::SharedInstance<ImageCache> ImageCache::instance{
    [] { return std::make_shared<ImageCache>(std::size_t{128} << 20); }};

}  // namespace platform::host
