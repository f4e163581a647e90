#include "Kestrane/views/owner/PhotoBitmap.h"

#include <turbojpeg.h>

#include <memory>
#include <vector>

#include "platform/foundation/Files.h"

namespace vestagon {

namespace {

/// Far beyond any camera frame; a file that claims more is not decoded.
constexpr long long maxPixels = 64LL * 1024 * 1024;

struct Closer {
    void operator()(void* handle) const {
        if (handle) tjDestroy(handle);
    }
};

}  // namespace

std::optional<platform::ui::Bitmap> bitmapFromJpeg(std::span<const std::uint8_t> jpeg) {
    if (jpeg.empty()) return std::nullopt;
    std::unique_ptr<void, Closer> tj(tjInitDecompress());
    if (!tj) return std::nullopt;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.get(), jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colorspace) != 0)
        return std::nullopt;
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > maxPixels) return std::nullopt;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    if (tjDecompress2(tj.get(), jpeg.data(), jpeg.size(), rgba.data(), width, width * 4, height, TJPF_RGBA, 0) != 0)
        return std::nullopt;
    return platform::ui::Bitmap(width, height, std::move(rgba));
}

std::optional<platform::ui::Bitmap> photoBitmap(const std::filesystem::path& file) {
    platform::FileRead read = platform::readFile(file);
    if (!read.ok()) return std::nullopt;
    return bitmapFromJpeg(*read.data);
}

}  // namespace vestagon
