// The host's converted bitmaps: kept while drawn again, the least recently drawn dropped past the budget.
#include <gtest/gtest.h>

#include "platform/host/ImageCache.h"

namespace {

using platform::host::ImageCache;
using platform::ui::Bitmap;

TEST(ImageCacheTest, KeepsTheMostRecentlyDrawnWithinItsByteBudget) {
    // Each 16 x 16 copy takes 1 KiB: three fit.
    ImageCache cache(3 * 1024);
    std::vector<Bitmap> bitmaps;
    for (std::uint32_t i = 0; i < 4; ++i) bitmaps.push_back(Bitmap::filled(16, 16, 0x102030 * (i + 1)));
    for (int i = 0; i < 3; ++i) cache.imageOf(bitmaps[static_cast<std::size_t>(i)]);
    EXPECT_EQ(cache.conversions(), 3u);
    EXPECT_EQ(cache.bytes(), 3u * 1024);

    // Drawing the first again makes the second the least recent; a fourth pushes only that one out.
    cache.imageOf(bitmaps[0]);
    cache.imageOf(bitmaps[3]);
    EXPECT_EQ(cache.conversions(), 4u);
    EXPECT_EQ(cache.count(), 3u);
    cache.imageOf(bitmaps[0]);
    cache.imageOf(bitmaps[2]);
    EXPECT_EQ(cache.conversions(), 4u) << "the first and the third were kept";
    cache.imageOf(bitmaps[1]);
    EXPECT_EQ(cache.conversions(), 5u) << "the second was the one dropped";

    // The copy is the bitmap's pixels.
    const QImage& image = cache.imageOf(bitmaps[1]);
    EXPECT_EQ(image.width(), 16);
    EXPECT_EQ(image.pixelColor(3, 3).red(), 0x20);
}

TEST(ImageCacheTest, ABitmapOverTheBudgetIsStillDrawn) {
    ImageCache cache(100);
    const Bitmap big = Bitmap::filled(32, 32, 0xFFFFFF);
    EXPECT_EQ(cache.imageOf(big).width(), 32);
    EXPECT_EQ(cache.count(), 1u);
    cache.imageOf(Bitmap::filled(8, 8, 0));
    EXPECT_EQ(cache.count(), 1u);
}

}  // namespace
