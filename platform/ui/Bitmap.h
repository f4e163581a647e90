#pragma once
// A decoded picture: immutable 8-bit RGBA pixels, shared by every view that shows it.
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::ui {

class Bitmap {
public:
    Bitmap() = default;
    /// `rgba` holds width × height × 4 bytes, rows top to bottom, not premultiplied.
    Bitmap(int width, int height, std::vector<std::uint8_t> rgba);

    int width() const { return pixels_ ? pixels_->width : 0; }
    int height() const { return pixels_ ? pixels_->height : 0; }
    const std::vector<std::uint8_t>& rgba() const;
    explicit operator bool() const { return pixels_ && pixels_->width > 0 && pixels_->height > 0; }
    /// Two bitmaps are equal when they share their pixels.
    bool operator==(const Bitmap& other) const { return pixels_ == other.pixels_; }
    /// How many bitmaps share these pixels: a cache that finds only its own copy left may let them go.
    long holders() const { return pixels_.use_count(); }

    /// A bitmap of one colour (0xRRGGBB), for tests and placeholders.
    static Bitmap filled(int width, int height, std::uint32_t rgb);

private:
    struct Pixels {
        int width;
        int height;
        std::vector<std::uint8_t> rgba;
    };
    std::shared_ptr<const Pixels> pixels_;
};

}  // namespace platform::ui
