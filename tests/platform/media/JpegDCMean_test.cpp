// The mean grey level read from a JPEG's luma DC coefficients: the same as the 1/8-scale thumbnail's for every
// layout a camera or our encoders write, and none, never a wrong level, for what it does not read.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <random>

#include "platform/foundation/Files.h"
#include "platform/media/JpegImage.h"
#include "tests/support/JpegFixtures.h"

namespace platform {
namespace {

/// A scene with sensor noise, packed RGB.
std::vector<std::uint8_t> noisyScene(int width, int height) {
    std::mt19937 random(11);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] = static_cast<std::uint8_t>(
                    (x * 3 + y * 2 + c * 50 + static_cast<int>(random() % 24)) % 256);
    return rgb;
}

/// The scene as 4:2:2 planes, as a camera's Motion-JPEG frame holds them (an even width).
Data cameraFrame(int width, int height) {
    YUVPlanes planes;
    planes.width = width;
    planes.height = height;
    planes.subsampling = 1;  // TJSAMP_422
    const int chroma = (width + 1) / 2;
    planes.strides[0] = width;
    planes.strides[1] = planes.strides[2] = chroma;
    planes.planes[0].resize(static_cast<std::size_t>(width) * height);
    planes.planes[1].assign(static_cast<std::size_t>(chroma) * height, 120);
    planes.planes[2].assign(static_cast<std::size_t>(chroma) * height, 140);
    const auto rgb = noisyScene(width, height);
    for (std::size_t i = 0; i < planes.planes[0].size(); ++i) planes.planes[0][i] = rgb[i * 3];
    return encodeJpegFromPlanes(planes, 85).value();
}

/// The JPEG without its Huffman tables, as many cameras send their frames.
Data withoutHuffmanTables(Data jpeg) {
    std::size_t i = 2;
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] != 0xDA) {
        const std::size_t length = (static_cast<std::size_t>(jpeg[i + 2]) << 8) | jpeg[i + 3];
        if (jpeg[i + 1] == 0xC4) {
            jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>(i),
                       jpeg.begin() + static_cast<std::ptrdiff_t>(i + 2 + length));
            continue;
        }
        i += 2 + length;
    }
    return jpeg;
}

/// The mean of the 1/8-scale grey decode, 0 to 1: each pixel one block's DC.
double eighthScaleMean(const Data& jpeg) {
    auto info = jpegInfo(jpeg).value();
    auto thumb = jpegGreyThumbnail(jpeg, std::max((info.width + 7) / 8, (info.height + 7) / 8));
    double sum = 0;
    for (auto p : thumb->pixels) sum += p;
    return sum / (static_cast<double>(thumb->pixels.size()) * 255);
}

TEST(JpegDCMeanTest, ReadsTheLevelOfEveryLayoutACameraOrOurEncodersWrite) {
    const auto rgb = noisyScene(1280, 720);
    const auto odd = noisyScene(45, 29);
    struct Case {
        const char* name;
        Data jpeg;
    };
    const Case cases[] = {
        {"4:2:0, 1280x720", encodeJpegFromRGB(rgb.data(), 1280, 720, 1280 * 3, 90).value()},
        // Noise kept whole: blocks end at their last coefficient, with no end-of-block code.
        {"4:2:0 at quality 100, 45x29", encodeJpegFromRGB(odd.data(), 45, 29, 45 * 3, 100).value()},
        {"a camera's 4:2:2 frame", cameraFrame(1280, 720)},
        {"a camera's 4:2:2 frame without Huffman tables", withoutHuffmanTables(cameraFrame(1280, 720))},
        {"4:2:0 cut on no block edge, 45x29", encodeJpegFromRGB(odd.data(), 45, 29, 45 * 3, 90).value()},
        {"4:2:2 cut on no block edge, 46x29", cameraFrame(46, 29)},
        {"grey, 13x7", testsupport::solidJpeg(77, 13, 7)},
        {"restart markers every 5 MCUs, crossing rows",
         readFile(VESTAGON_SOURCE_DIR "/tests/platform/media/fixtures/restart-every-5-mcus-422.jpg").data.value()},
    };
    for (const auto& c : cases) {
        auto mean = jpegDCMeanGrey(c.jpeg);
        ASSERT_TRUE(mean) << c.name;
        EXPECT_NEAR(*mean, eighthScaleMean(c.jpeg), 1e-9) << c.name;
        EXPECT_EQ(jpegDCMeanGrey(testsupport::withoutStoredGrey(c.jpeg)), mean) << c.name;
    }
}

TEST(JpegDCMeanTest, WhatItDoesNotReadGivesNoneAndNeverALevel) {
    const Data good = cameraFrame(64, 48);
    ASSERT_TRUE(jpegDCMeanGrey(good));
    // Cut anywhere: the headers, or the scan before its last block.
    for (std::size_t keep = 0; keep + 2 < good.size(); keep += 7)
        EXPECT_FALSE(jpegDCMeanGrey(Data(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(keep)))) << keep;

    const auto rgb = noisyScene(64, 48);
    unsigned char* progressive = nullptr;
    unsigned long size = 0;
    tjhandle compressor = tjInitCompress();
    ASSERT_EQ(tjCompress2(compressor, rgb.data(), 64, 64 * 3, 48, TJPF_RGB, &progressive, &size, TJSAMP_420, 90,
                          TJFLAG_PROGRESSIVE),
              0);
    const Data progressiveJpeg(progressive, progressive + size);
    tjFree(progressive);
    tjDestroy(compressor);
    EXPECT_FALSE(jpegDCMeanGrey(progressiveJpeg)) << "progressive";
    EXPECT_TRUE(jpegGreyThumbnail(progressiveJpeg, 32)) << "which the thumbnail reads";

    // Damage inside the scan: a level or none, and never a read outside the bytes (the sanitizers watch).
    const std::uint8_t startOfScan[] = {0xFF, 0xDA};
    const auto scan = static_cast<std::size_t>(
        std::search(good.begin(), good.end(), std::begin(startOfScan), std::end(startOfScan)) - good.begin() + 14);
    ASSERT_LT(scan, good.size());
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        Data damaged = good;
        for (int flips = 0; flips < 4; ++flips)
            damaged[scan + random() % (damaged.size() - scan)] = static_cast<std::uint8_t>(random());
        auto mean = jpegDCMeanGrey(damaged);
        EXPECT_TRUE(!mean || (*mean >= 0 && *mean <= 1)) << round;
    }
}

}  // namespace
}  // namespace platform
