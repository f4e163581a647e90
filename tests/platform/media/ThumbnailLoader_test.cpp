// Thumbnails: decoded at a DCT scale that covers the size shown, kept by file and size, decoded again when
// the file changes, and nothing for what is not a readable JPEG.
#include <gtest/gtest.h>

#include "platform/foundation/Files.h"
#include "platform/media/ThumbnailLoader.h"
#include "tests/support/JpegFixtures.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

TEST(ThumbnailLoaderTest, CoversTheShownSizeAndKeepsItByFileAndSize) {
    testsupport::TempDir dir;
    const auto photo = dir.path() / "A.jpg";
    ASSERT_TRUE(writeFileAtomically(photo, testsupport::solidJpeg(120, 640, 480)).ok());
    ThumbnailLoader loader(2);

    auto small = loader.load(photo, 112, 63);
    ASSERT_TRUE(small);
    EXPECT_GE(small->width, 112);
    EXPECT_GE(small->height, 63);
    EXPECT_LT(small->width, 640) << "decoded at a smaller DCT scale";
    EXPECT_EQ(loader.decodes(), 1u);
    EXPECT_TRUE(loader.load(photo, 112, 63));
    EXPECT_EQ(loader.decodes(), 1u) << "kept";
    EXPECT_TRUE(loader.load(photo, 640, 480));
    EXPECT_EQ(loader.decodes(), 2u) << "another size is another thumbnail";

    // A changed file is decoded again.
    ASSERT_TRUE(writeFileAtomically(photo, testsupport::solidJpeg(30, 320, 240)).ok());
    auto changed = loader.load(photo, 112, 63);
    ASSERT_TRUE(changed);
    EXPECT_EQ(loader.decodes(), 3u);

    ASSERT_TRUE(writeFileAtomically(dir.path() / "B.jpg", Data{1, 2, 3}).ok());
    EXPECT_FALSE(loader.load(dir.path() / "B.jpg", 10, 10));
    EXPECT_FALSE(loader.load(dir.path() / "missing.jpg", 10, 10));
}

}  // namespace
}  // namespace platform
