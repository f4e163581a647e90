// JPEG decoding on one thread: a broken frame costs only itself, never the frames after it. The mean grey
// level every encoder stores, and what reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/media/JpegImage.h"
#include "tests/support/JpegFixtures.h"

namespace platform {
namespace {

/// A colour gradient, packed RGB.
std::vector<std::uint8_t> gradientRGB(int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = static_cast<std::uint8_t>(x * 2);
            p[1] = static_cast<std::uint8_t>(y * 3);
            p[2] = 90;
        }
    return rgb;
}

/// A colour gradient, 4:2:0.
Data gradientJpeg(int width = 96, int height = 64) {
    const auto rgb = gradientRGB(width, height);
    return encodeJpegFromRGB(rgb.data(), width, height, width * 3, 90).value();
}

/// A camera's packed 4:2:2 frame: luma rising to the right, a dark band at the top.
std::vector<std::uint8_t> yuyvFrame(int width, int height, int pitch) {
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(pitch) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = &frame[static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * 2];
            p[0] = y < height / 4 ? 10 : static_cast<std::uint8_t>(40 + x * 200 / width);
            p[1] = 128;
        }
    return frame;
}

/// The mean of the JPEG's decoded grey thumbnail, 0 to 1.
double decodedMean(const Data& jpeg) {
    auto thumb = jpegGreyThumbnail(jpeg, 32);
    if (!thumb || thumb->pixels.empty()) return -1;
    double sum = 0;
    for (auto p : thumb->pixels) sum += p;
    return sum / (static_cast<double>(thumb->pixels.size()) * 255);
}

/// The exact mean luma of packed RGB (JFIF weights), 0 to 1.
double exactMean(const std::vector<std::uint8_t>& rgb) {
    double sum = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) sum += 0.299 * rgb[i] + 0.587 * rgb[i + 1] + 0.114 * rgb[i + 2];
    return sum / (static_cast<double>(rgb.size() / 3) * 255);
}

/// The exact mean luma of a packed 4:2:2 frame, 0 to 1.
double exactMean(const std::vector<std::uint8_t>& yuyv, int width, int height, int pitch) {
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            sum += yuyv[static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * 2];
    return sum / (static_cast<double>(width) * height * 255);
}

/// The exact mean of a plane without padding, 0 to 1.
double exactPlaneMean(const std::vector<std::uint8_t>& plane) {
    double sum = 0;
    for (auto p : plane) sum += p;
    return sum / (static_cast<double>(plane.size()) * 255);
}

TEST(JpegImageTest, EveryEncoderStoresTheMeanGreyOfItsFrameAndTheJpegReadsAsBefore) {
    const auto rgb = gradientRGB(1280, 720);
    const int pitch = 1280 * 2 + 64;
    const auto yuyv = yuyvFrame(1280, 720, pitch);
    const Data camera = testsupport::withoutStoredGrey(gradientJpeg(640, 480));
    const auto planes = decodeJpegPlanes(camera).value();
    const Data rewritten = encodeJpegFromPlanes(planes, 90).value();
    struct Case {
        const char* name;
        Data jpeg;
        int width, height;
        double frameMean;
    };
    const Case cases[] = {
        {"packed RGB, 1280x720", encodeJpegFromRGB(rgb.data(), 1280, 720, 1280 * 3, 90).value(), 1280, 720,
         exactMean(rgb)},
        {"a camera's 4:2:2 frame with padded rows", encodeJpegFromYUYV(yuyv.data(), 1280, 720, pitch, 90).value(), 1280,
         720, exactMean(yuyv, 1280, 720, pitch)},
        {"a camera's JPEG written again from its planes", rewritten, 640, 480, exactPlaneMean(planes.planes[0])},
        {"grey, 5x3", testsupport::solidJpeg(77, 5, 3), 5, 3, 77.0 / 255},
    };
    for (const auto& c : cases) {
        auto stored = jpegStoredMeanGrey(c.jpeg);
        ASSERT_TRUE(stored) << c.name;
        // The frame's own level, and close to what decoding the JPEG again gives.
        EXPECT_NEAR(*stored, c.frameMean, 1.0 / 255) << c.name;
        EXPECT_NEAR(*stored, decodedMean(c.jpeg), 2.5 / 255) << c.name;
        // Readers that know nothing of the segment read the picture as they did.
        auto info = jpegInfo(c.jpeg);
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(info->width, c.width) << c.name;
        EXPECT_EQ(info->height, c.height) << c.name;
        EXPECT_TRUE(decodeJpegRGB(c.jpeg)) << c.name;
        EXPECT_TRUE(jpegHasHuffmanTables(c.jpeg)) << c.name;
        EXPECT_FALSE(jpegStoredMeanGrey(testsupport::withoutStoredGrey(c.jpeg))) << c.name;
    }
}

TEST(JpegImageTest, AMeanGreySegmentCutShortOrOfAnotherLengthIsNotRead) {
    const Data own = testsupport::solidJpeg(200);
    ASSERT_TRUE(jpegStoredMeanGrey(own));
    const std::uint8_t marker[] = {0xFF, 0xEF};
    const auto at = static_cast<std::size_t>(std::search(own.begin(), own.end(), std::begin(marker), std::end(marker)) -
                                             own.begin());
    ASSERT_LT(at, own.size());
    for (std::size_t keep = 0; keep < at + 19; ++keep)
        EXPECT_FALSE(jpegStoredMeanGrey(Data(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(keep)))) << keep;
    Data longer = own;
    longer[at + 3] += 1;  // one byte longer than the segment it names
    EXPECT_FALSE(jpegStoredMeanGrey(longer));
    EXPECT_FALSE(jpegStoredMeanGrey(Data{0xFF, 0xD8, 0xFF, 0xEF, 0x00, 0x11}));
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
