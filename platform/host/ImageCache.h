#pragma once
// The host's images of the bitmaps it draws, kept while they are drawn again. An image shares its bitmap's
// pixels rather than copying them: a bitmap's pixels never change, so the image of a bitmap is keyed by the
// pixels' address, and each entry holds its bitmap so that the address is not reused while it is kept. An
// entry goes when it is the last holder of its bitmap (the picture left every view and cache), when the
// budget is passed (least recently drawn first) and at clear(). Main actor only.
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

    /// The image of `bitmap`; valid until the next call.
    const QImage& imageOf(const platform::ui::Bitmap& bitmap);

    /// Lets every image go (no window is left to draw them).
    void clear();

    std::size_t bytes() const { return bytes_; }
    std::size_t count() const { return order_.size(); }
    std::size_t conversions() const { return conversions_; }

    /// What a window's drawing uses: 128 MiB.
    static platform::SharedInstance<ImageCache> instance;
    static ImageCache& shared() { return instance.get(); }

private:
    using Entry = std::pair<platform::ui::Bitmap, QImage>;
    /// Drops the entries whose bitmap nothing else holds any more.
    void dropUnheld();
    void drop(std::list<Entry>::iterator entry);
    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::size_t conversions_ = 0;
    std::list<Entry> order_;  // most recently drawn first
    std::unordered_map<const void*, std::list<Entry>::iterator> index_;
};

}  // namespace platform::host
