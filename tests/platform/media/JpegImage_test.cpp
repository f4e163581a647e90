// JPEG decoding on one thread: a broken frame costs only itself, never the frames after it.
#include <gtest/gtest.h>

#include <thread>

#include "platform/media/JpegImage.h"

namespace platform {
namespace {

/// A colour gradient, 4:2:0.
Data gradientJpeg(int width = 96, int height = 64) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = static_cast<std::uint8_t>(x * 2);
            p[1] = static_cast<std::uint8_t>(y * 3);
            p[2] = 90;
        }
    return encodeJpegFromRGB(rgb.data(), width, height, width * 3, 90).value();
}

TEST(JpegImageTest, ABrokenFrameLeavesTheNextFramesOnItsThreadReadable) {
    const Data good = gradientJpeg();
    Data truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 3));
    struct Case {
        const char* name;
        Data bad;
    };
    const Case cases[] = {
        {"a marker that is no marker", {0xFF, 0xD8, 0xFF, 0x7F}},
        {"no JPEG at all", {0x00, 0x01, 0x02, 0x03, 0x04}},
        {"cut off in its scan", truncated},
    };
    // Each case on a thread of its own, so that it starts with this thread's handle unused.
    for (const auto& c : cases) {
        std::thread([&] {
            (void)jpegInfo(c.bad);
            (void)decodeJpegPlanes(c.bad);
            (void)jpegGreyThumbnail(c.bad, 8);

            auto info = jpegInfo(good);
            ASSERT_TRUE(info) << c.name;
            EXPECT_EQ(info->width, 96) << c.name;
            auto planes = decodeJpegPlanes(good);
            ASSERT_TRUE(planes) << c.name;
            EXPECT_EQ(planes->height, 64) << c.name;
            auto thumb = jpegGreyThumbnail(good, 12);
            ASSERT_TRUE(thumb) << c.name;
            EXPECT_EQ(thumb->width, 12) << c.name;
            EXPECT_EQ(thumb->height, 8) << c.name;
            // The right half of the gradient is lighter than the left.
            EXPECT_GT(thumb->pixels[11], thumb->pixels[0]) << c.name;
        }).join();
    }
}

}  // namespace
}  // namespace platform
