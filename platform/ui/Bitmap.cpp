#include "platform/ui/Bitmap.h"

#include <stdexcept>

namespace platform::ui {

Bitmap::Bitmap(int width, int height, std::vector<std::uint8_t> rgba) {
    if (width < 0 || height < 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        throw std::invalid_argument("bitmap: pixel count does not match its size");
    pixels_ = std::make_shared<const Pixels>(Pixels{width, height, std::move(rgba)});
}

const std::vector<std::uint8_t>& Bitmap::rgba() const {
    static const std::vector<std::uint8_t> none;
    return pixels_ ? pixels_->rgba : none;
}

Bitmap Bitmap::filled(int width, int height, std::uint32_t rgb) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = static_cast<std::uint8_t>(rgb >> 16);
        px[i + 1] = static_cast<std::uint8_t>(rgb >> 8);
        px[i + 2] = static_cast<std::uint8_t>(rgb);
        px[i + 3] = 255;
    }
    return Bitmap(width, height, std::move(px));
}

}  // namespace platform::ui
