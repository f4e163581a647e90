// The host's images of bitmaps: kept while drawn again, the least recently drawn dropped past the budget, a
// changed bitmap never drawn from the image of the one before, and an image let go with its bitmap.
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

TEST(ImageCacheTest, TheImageFollowsAChangedBitmapAndGoesWithTheBitmap) {
    ImageCache cache(1 << 20);
    Bitmap shown = Bitmap::filled(16, 16, 0xFF0000);
    const QImage& first = cache.imageOf(shown);
    EXPECT_EQ(first.constBits(), shown.rgba().data()) << "the bitmap's own pixels, not a copy";
    EXPECT_EQ(first.pixelColor(5, 5), QColor(0xFF, 0, 0));
    const Bitmap sameAgain = shown;
    cache.imageOf(sameAgain);
    EXPECT_EQ(cache.conversions(), 1u) << "the same bitmap is drawn from its kept image";

    // The view shows a changed picture: a new bitmap, drawn from a new image.
    shown = Bitmap::filled(16, 16, 0x0000FF);
    EXPECT_EQ(cache.imageOf(shown).pixelColor(5, 5), QColor(0, 0, 0xFF));
    EXPECT_EQ(cache.conversions(), 2u);
    EXPECT_EQ(cache.count(), 2u) << "the red one is still held by `sameAgain`";

    // Once nothing but the cache holds a bitmap, its image goes at the next new one; pixels made since, at
    // whatever address, are drawn as they are.
    for (std::uint32_t colour : {0x00FF00u, 0x123456u, 0xFFFFFFu}) {
        shown = Bitmap::filled(16, 16, colour);
        const QImage& image = cache.imageOf(shown);
        EXPECT_EQ(image.pixelColor(0, 0), QColor::fromRgb(colour)) << std::hex << colour;
    }
    EXPECT_EQ(cache.count(), 2u) << "the one shown and the red one still held";
    EXPECT_EQ(cache.bytes(), 2u * 16 * 16 * 4);
}

}  // namespace
