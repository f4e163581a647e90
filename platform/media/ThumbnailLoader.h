#pragma once
// Photo thumbnails for the lists and cards: a JPEG file decoded at the smallest DCT scale whose pixels
// still cover the size shown, and kept by file and size so that a list drawn again decodes nothing.
//
//     ThumbnailLoader thumbnails;
//     std::optional<RGBImage> image = thumbnails.load(path, 224, 126);   // twice the points shown
//
// A file that changed (size or modification time) is decoded again. The cache holds the most recent
// `capacity` thumbnails. Unreadable files and bytes that are no JPEG give none, and none is not kept.
// Main actor only.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "platform/media/JpegImage.h"

namespace platform {

class ThumbnailLoader {
public:
    explicit ThumbnailLoader(std::size_t capacity = 64) : capacity_(capacity) {}

    std::optional<RGBImage> load(const std::filesystem::path& file, int width, int height);
    std::size_t decodes() const { return decodes_; }

private:
    /// File, shown size, and the file's size and modification time.
    using Key = std::tuple<std::string, int, int, std::uintmax_t, std::int64_t>;
    std::size_t capacity_;
    std::list<Key> order_;  // most recent first
    std::map<Key, RGBImage> kept_;
    std::size_t decodes_ = 0;
};

}  // namespace platform
