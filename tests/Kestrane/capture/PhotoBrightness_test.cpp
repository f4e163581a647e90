#include <gtest/gtest.h>

#include "Kestrane/capture/PhotoBrightness.h"
#include "tests/support/JpegFixtures.h"

namespace {

using platform::Data;
using testsupport::solidJpeg;
using testsupport::withoutStoredGrey;
using namespace vestagon;

/// A JPEG whose left half is black and right half white; the edge lies on a block boundary.
Data halfAndHalf() {
    platform::GreyImage image{64, 32, std::vector<std::uint8_t>(64 * 32, 0)};
    for (int y = 0; y < 32; ++y)
        for (int x = 32; x < 64; ++x) image.pixels[static_cast<std::size_t>(y) * 64 + x] = 255;
    return platform::encodeJpegFromGrey(image, 95).value();
}

/// A JPEG of one RGB colour; its grey level is the JPEG's luma, 0.299 R + 0.587 G + 0.114 B.
Data solidColour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < 32 * 16; ++i) rgb.insert(rgb.end(), {r, g, b});
    return platform::encodeJpegFromRGB(rgb.data(), 32, 16, 32 * 3, 95).value();
}

TEST(PhotoBrightness, MeanGreyOfSmallFixtures) {
    const std::vector<std::tuple<const char*, Data, double>> cases = {
        {"black", solidJpeg(0), 0.0},
        {"white", solidJpeg(255), 1.0},
        {"grey 128", solidJpeg(128), 128.0 / 255},
        {"half black, half white", halfAndHalf(), 0.5},
        {"red: luma 0.299 x 255 = 76", solidColour(255, 0, 0), 76.0 / 255},
        {"1280x720 grey 200, scaled in the decoder", solidJpeg(200, 1280, 720), 200.0 / 255},
        {"3x2, smaller than a thumbnail", solidJpeg(60, 3, 2), 60.0 / 255},
    };
    // Each as the program encoded it (the level stored from the frame) and as a camera would deliver it
    // (decoded).
    for (const auto& [name, jpeg, expected] : cases)
        for (const auto& [how, photo] : {std::pair{"stored", jpeg}, std::pair{"decoded", withoutStoredGrey(jpeg)}}) {
            auto brightness = photoBrightness(photo);
            ASSERT_TRUE(brightness) << name << ", " << how;
            EXPECT_NEAR(*brightness, expected, 0.5 / 255) << name << ", " << how;
        }
}

TEST(PhotoBrightness, NotAnImageHasNone) {
    EXPECT_FALSE(photoBrightness(Data{}));
    EXPECT_FALSE(photoBrightness(platform::dataFrom("not a photo at all")));
    auto cut = solidJpeg(128);
    cut.resize(10);
    EXPECT_FALSE(photoBrightness(cut));
}

/// A photo of roughly the given brightness.
Data rated(double brightness) { return solidJpeg(static_cast<int>(brightness * 255 + 0.5)); }

TEST(PhotoPicks, UsableAndKeptPhotos) {
    const Data unreadable = platform::dataFrom("garbage");
    const Data a05 = rated(0.05), a10 = rated(0.10), a08 = rated(0.08), a20 = rated(0.20), a60 = rated(0.6);

    EXPECT_EQ(usableCount({a05, a10, unreadable, a20}), 2u);  // unreadable counts as usable

    struct Case {
        const char* name;
        std::vector<Data> photos;
        int count;
        std::vector<Data> kept;
    };
    const std::vector<Case> picks = {
        {"nothing", {}, 1, {}},
        {"none usable: the brightest alone", {a05, a10, a08}, 1, {a10}},
        {"usable ones in order", {a05, a20, a60}, 1, {a20}},
        {"count 0 still keeps one", {a20, a60}, 0, {a20}},
        {"count 2", {a20, a05, a60}, 2, {a20, a60}},
        {"unreadable is usable", {a05, unreadable}, 1, {unreadable}},
    };
    for (const auto& c : picks) EXPECT_EQ(pickPhotos(c.photos, c.count), c.kept) << c.name;

    struct BurstCase {
        const char* name;
        std::vector<Data> photos;
        std::size_t flashStart;
        std::vector<Data> kept;
    };
    const std::vector<BurstCase> bursts = {
        {"no flash", {a05, a20}, noFlash, {a20}},
        {"a usable photo under the flash wins", {a20, a60}, 1, {a60}},
        {"flash photos all dark: the earlier usable one", {a20, a05, a08}, 1, {a20}},
        {"flash came on, no photo followed", {a20}, 1, {a20}},
    };
    for (const auto& c : bursts) EXPECT_EQ(pickBurstPhotos(c.photos, 1, c.flashStart), c.kept) << c.name;
}

TEST(PhotoPicks, ThresholdsLieBetweenNeighbouringGreyLevels) {
    // A solid grey g measures g/255: 30 and 31 lie either side of 0.12, 14 and 15 either side of 0.055.
    EXPECT_EQ(usableCount({solidJpeg(30)}), 0u);
    EXPECT_EQ(usableCount({solidJpeg(31)}), 1u);
    EXPECT_EQ(pickPhotos({solidJpeg(30), solidJpeg(31)}, 1), std::vector<Data>{solidJpeg(31)});
    EXPECT_EQ(usablePhotos({solidJpeg(14), solidJpeg(15)}), std::vector<Data>{solidJpeg(15)});
    EXPECT_EQ(usablePhotos({solidJpeg(13), solidJpeg(14)}), std::vector<Data>{solidJpeg(14)});
}

TEST(PhotoPicks, PhotosForTheDemo) {
    const Data a006 = rated(0.06), a05 = rated(0.5), a001 = rated(0.01), a003 = rated(0.03);
    const Data unreadable = platform::dataFrom("garbage");
    EXPECT_EQ(usablePhotos({a006, a05}), (std::vector<Data>{a006, a05}));
    EXPECT_EQ(usablePhotos({a001}), (std::vector<Data>{a001}));
    EXPECT_EQ(usablePhotos({a001, a003}), (std::vector<Data>{a003}));
    EXPECT_EQ(usablePhotos({a001, unreadable}), (std::vector<Data>{unreadable}));
    EXPECT_TRUE(usablePhotos({}).empty());
}

}  // namespace
