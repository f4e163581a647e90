#include "platform/media/ThumbnailLoader.h"

#include <algorithm>

#include "platform/foundation/Files.h"

namespace platform {

std::optional<RGBImage> ThumbnailLoader::load(const std::filesystem::path& file, int width, int height) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) return std::nullopt;
    const auto written = std::filesystem::last_write_time(file, error);
    if (error) return std::nullopt;
    const Key key{file.string(), width, height, size, static_cast<std::int64_t>(written.time_since_epoch().count())};
    if (auto kept = kept_.find(key); kept != kept_.end()) {
        order_.remove(key);
        order_.push_front(key);
        return kept->second;
    }
    FileRead read = readFile(file);
    if (!read.ok()) return std::nullopt;
    ++decodes_;
    auto image = decodeJpegRGB(*read.data, std::max(width, 0), std::max(height, 0));
    if (!image || image->empty()) return std::nullopt;
    kept_[key] = *image;
    order_.push_front(key);
    while (order_.size() > capacity_) {
        kept_.erase(order_.back());
        order_.pop_back();
    }
    return image;
}

}  // namespace platform
