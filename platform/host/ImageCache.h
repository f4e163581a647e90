#pragma once
// The host's copies of the bitmaps it draws, converted once and kept while they are drawn again. The most
// recently drawn are kept up to a byte budget; each copy holds its bitmap, so that the pixels' address (the
// key) is not reused while the copy is kept. Main actor only.
#include <QImage>

#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>

#include "platform/foundation/SharedInstance.h"
#include "platform/ui/Bitmap.h"

namespace platform::host {

class ImageCache {
public:
    explicit ImageCache(std::size_t budget) : budget_(budget) {}

    /// The converted copy of `bitmap`; valid until the next call.
    const QImage& imageOf(const platform::ui::Bitmap& bitmap);

    /// Lets every copy go (no window is left to draw them).
    void clear();

    std::size_t bytes() const { return bytes_; }
    std::size_t count() const { return order_.size(); }
    std::size_t conversions() const { return conversions_; }

    /// What a window's drawing uses: 128 MiB.
    static platform::SharedInstance<ImageCache> instance;
    static ImageCache& shared() { return instance.get(); }

private:
    using Entry = std::pair<platform::ui::Bitmap, QImage>;
    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::size_t conversions_ = 0;
    std::list<Entry> order_;  // most recently drawn first
    std::unordered_map<const void*, std::list<Entry>::iterator> index_;
};

}  // namespace platform::host
