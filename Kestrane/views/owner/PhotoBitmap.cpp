#include "Kestrane/views/owner/PhotoBitmap.h"

#include <turbojpeg.h>

#include <memory>
#include <mutex>
#include <system_error>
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
    // A window showing a photo draws it again at each change of the store, which a burst of alert results
    // makes many times a second: the last photo decoded is kept while its file stays as it was.
    struct Decoded {
        std::filesystem::path file;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type written;
        platform::ui::Bitmap bitmap;
    };
    static std::mutex lock;
    static std::optional<Decoded> last;
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    const auto written = error ? std::filesystem::file_time_type() : std::filesystem::last_write_time(file, error);
    const bool stamped = !error;
    if (stamped) {
        std::lock_guard hold(lock);
        if (last && last->file == file && last->size == size && last->written == written) return last->bitmap;
    }
    platform::FileRead read = platform::readFile(file);
    if (!read.ok()) return std::nullopt;
    auto bitmap = bitmapFromJpeg(*read.data);
    if (bitmap && stamped && read.data->size() == size) {
        std::lock_guard hold(lock);
        last = Decoded{file, size, written, *bitmap};
    }
    return bitmap;
}

}  // namespace vestagon
