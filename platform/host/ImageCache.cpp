#include "platform/host/ImageCache.h"

namespace platform::host {

const QImage& ImageCache::imageOf(const platform::ui::Bitmap& bitmap) {
    const void* key = bitmap.rgba().data();
    if (auto kept = index_.find(key); kept != index_.end()) {
        order_.splice(order_.begin(), order_, kept->second);
        return order_.front().second;
    }
    QImage view(bitmap.rgba().data(), bitmap.width(), bitmap.height(), qsizetype{bitmap.width()} * 4,
                QImage::Format_RGBA8888);
    ++conversions_;
    order_.emplace_front(bitmap, view.copy());
    index_[key] = order_.begin();
    bytes_ += static_cast<std::size_t>(order_.front().second.sizeInBytes());
    // The newest copy stays even when it alone is over the budget: it is about to be drawn.
    while (bytes_ > budget_ && order_.size() > 1) {
        bytes_ -= static_cast<std::size_t>(order_.back().second.sizeInBytes());
        index_.erase(order_.back().first.rgba().data());
        order_.pop_back();
    }
    return order_.front().second;
}

void ImageCache::clear() {
    index_.clear();
    order_.clear();
    bytes_ = 0;
}

ImageCache& ImageCache::shared() {
    static ImageCache cache(std::size_t{128} << 20);
    return cache;
}

}  // namespace platform::host
