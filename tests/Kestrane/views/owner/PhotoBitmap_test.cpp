#include "Kestrane/views/owner/PhotoBitmap.h"

#include <gtest/gtest.h>

#include "platform/foundation/Files.h"
#include "tests/support/JpegFixtures.h"
#include "tests/support/TempDir.h"

using vestagon::photoBitmap;

// A window redrawn at each change of the store shows its photo without decoding it again, and never an older
// photo than its file holds.
TEST(PhotoBitmapTest, AnUnchangedFileIsDecodedOnceAndARewrittenOneAnew) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "photo.jpg";
    ASSERT_TRUE(platform::writeFileAtomically(file, testsupport::solidJpeg(40, 64, 48)).ok());
    const auto first = photoBitmap(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), 64);
    EXPECT_EQ(photoBitmap(file), first) << "decoded again";

    const auto other = dir.path() / "other.jpg";
    ASSERT_TRUE(platform::writeFileAtomically(other, testsupport::solidJpeg(200, 32, 24)).ok());
    EXPECT_EQ(photoBitmap(other)->width(), 32);

    ASSERT_TRUE(platform::writeFileAtomically(file, testsupport::solidJpeg(220, 80, 60)).ok());
    const auto rewritten = photoBitmap(file);
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->width(), 80);
    EXPECT_EQ(photoBitmap(file), rewritten);

    std::filesystem::remove(file);
    EXPECT_FALSE(photoBitmap(file));
}
