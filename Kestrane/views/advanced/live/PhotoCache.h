#pragma once
// Unlock photos for the history views, read only through the store's lookup of unlock files and decoded at
// the size they are shown: the most recently used kept up to a byte budget. A file that changed (size or
// modification time) is read again. Handing out the same bitmap for the same picture lets the host keep its
// converted copy too, so a window drawn again after a change decodes and converts nothing. Main actor only.
//
// The lists read through soonReader(): a picture not decoded yet is decoded on a worker thread while the row
// shows its placeholder, and the cache announces (objectWillChange) the pictures that became ready, so that
// the windows observing it draw them. One announcement covers a whole batch: it comes when no decode is left
// running, or a moment (batchWait) after the first unannounced picture when some still run, so that a window
// is drawn again once for the photos of the rows it built, not once per photo. With each batch, arrivals()
// announces the pictures read through soonReader that became ready (rows that show them as live pictures,
// platform/ui/LiveImage.h, take them without their list being rendered again) and placesFilled() the decodes
// a placeholder waited for, so that a window can render again for those alone; placesLost() only those of
// them that gave no picture (a detail showing its photo as a live picture needs no render for the others).
//
// A detail reads through placeholderReader(): as soonReader, but a picture on its way reads as an empty
// bitmap, so that the detail keeps the photo's place rather than saying there is none. Its decode that gives
// no picture is announced too, and the file is not tried again at that size until it changes.
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Kestrane/views/advanced/UnlockRecords.h"
#include "platform/foundation/KeyedStringHash.h"
#include "platform/media/ThumbnailLoader.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"
#include "platform/ui/Bitmap.h"

namespace vestagon {

class KestraneStore;

class PhotoCache : public platform::ObservableObject {
public:
    /// The size list cells and tiles read (an eighth of a 1280 x 720 photo: decoded at the smallest scale).
    static constexpr int thumbnailWidth = 160;
    static constexpr int thumbnailHeight = 90;
    /// The size a detail reads.
    static constexpr int detailWidth = 1280;
    static constexpr int detailHeight = 720;
    /// How long a ready picture waits for the decodes still running before it is announced anyway.
    static constexpr double batchWait = 0.05;

    /// Turns a file's bytes into pixels covering width x height, off the main thread.
    using Decoder = std::function<std::optional<platform::RGBImage>(const platform::Data& jpeg, int width, int height)>;

    /// `decoder` (tests) stands in for the JPEG decoder of the pictures read off the main thread.
    explicit PhotoCache(std::size_t budget, Decoder decoder = nullptr);

    std::optional<platform::ui::Bitmap> read(const std::filesystem::path& file, int width, int height);
    /// As read, without waiting: a picture not kept yet gives none now, and is decoded off the main thread.
    std::optional<platform::ui::Bitmap> readSoon(const std::filesystem::path& file, int width, int height);
    /// Reads a photo by its stored name through `store`, at that size.
    PhotoReader reader(std::weak_ptr<KestraneStore> store, int width, int height);
    /// As reader, through readSoon.
    PhotoReader soonReader(std::weak_ptr<KestraneStore> store, int width, int height);
    /// As soonReader; a picture on its way reads as an empty bitmap.
    PhotoReader placeholderReader(std::weak_ptr<KestraneStore> store, int width, int height);
    /// Forgets every picture; decodes still running are dropped when they end.
    void clear();

    std::size_t bytes() const { return bytes_; }
    std::size_t decodes() const { return thumbnails_.decodes() + decodesOff_; }
    /// Decodes started off the main thread that have not ended.
    std::size_t decoding() const { return pending_.size(); }
    /// Announces, with objectWillChange, that pictures read through readSoon are ready.
    platform::ObservableObject& arrivals() { return arrivals_; }
    /// Announces, with objectWillChange, that a decode a placeholder waited for ended.
    platform::ObservableObject& placesFilled() { return placesFilled_; }
    /// Announces, with objectWillChange, that a decode a placeholder waited for gave no picture.
    platform::ObservableObject& placesLost() { return placesLost_; }

    /// The program's: a thousand thumbnails and a few details fit.
    static PhotoCache& shared();

private:
    using Entry = std::pair<std::string, platform::ui::Bitmap>;
    /// The key of a file at a size; none when the file cannot be read.
    static std::optional<std::string> keyOf(const std::filesystem::path& file, int width, int height);
    std::optional<platform::ui::Bitmap> kept(const std::string& key);
    void keep(const std::string& key, const platform::ui::Bitmap& bitmap);
    using PathRead = std::optional<platform::ui::Bitmap> (PhotoCache::*)(const std::filesystem::path&, int, int);
    PhotoReader readerThrough(std::weak_ptr<KestraneStore> store, int width, int height, PathRead read);
    std::optional<platform::ui::Bitmap> readOrPlaceholder(const std::filesystem::path& file, int width, int height);
    /// Queues the decode of `key` off the main thread; `holdsPlace`: a placeholder waits for it.
    void decodeSoon(const std::filesystem::path& file, int width, int height, const std::string& key, bool holdsPlace);
    /// Starts queued decodes, up to maxDecodesAtOnce running.
    void startQueued();
    /// After a decode ended: announces the unannounced pictures when none is left running, otherwise makes
    /// sure they are announced after batchWait.
    void decodeEnded();
    void announce();

    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::list<Entry> order_;  // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator, platform::KeyedStringHash> index_;
    // This cache keeps the pictures; the loader's own only spares a decode between two sizes of one file.
    platform::ThumbnailLoader thumbnails_{4};
    Decoder decoder_;
    struct Pending {
        std::uint64_t generation;  // the one it was started in
        bool holdsPlace;
    };
    std::unordered_map<std::string, Pending, platform::KeyedStringHash> pending_;
    // Decodes asked for while a view is drawn start once the drawing has ended (a turn of the loop later), a
    // few at a time: they would otherwise take every core from the drawing that asked for them.
    static constexpr int maxDecodesAtOnce = 2;
    struct Queued {
        std::filesystem::path file;
        int width, height;
        std::string key;
        std::uint64_t generation;
    };
    std::deque<Queued> queued_;
    int running_ = 0;
    bool startPosted_ = false;
    // Keys whose decode for a placeholder gave no picture: the detail says so rather than asking again.
    std::unordered_set<std::string, platform::KeyedStringHash> unreadable_;
    std::uint64_t generation_ = 0;  // moves on at every clear
    std::size_t decodesOff_ = 0;
    bool unannounced_ = false;  // a picture was kept since the last announcement
    bool arrived_ = false;      // ... of them one was kept
    bool filled_ = false;       // ... of them one a placeholder waited for
    bool lost_ = false;         // ... a placeholder waited for one that gave no picture
    platform::ObservableObject arrivals_;
    platform::ObservableObject placesFilled_;
    platform::ObservableObject placesLost_;
    platform::Task<void> announceLater_;
    // A late decode of a cache that is gone does nothing.
    std::shared_ptr<PhotoCache*> self_ = std::make_shared<PhotoCache*>(this);
};

}  // namespace vestagon
