// The first photo of a watched unlock: shrunk along its ladder, written off the main actor and queued as
// the unlock's pending-photo check-in.
#include "tests/Kestrane/alerts/AlertWatchTestBed.h"

#include <random>

#include "Kestrane/alerts/ShrinkJPEG.h"
#include "platform/foundation/Files.h"
#include "platform/media/PhotoScaling.h"
#include "platform/runtime/Runtime.h"
#include "tests/support/JpegFixtures.h"

namespace vestagon {
namespace {

using platform::Data;
using platform::UUID;

/// A photo of random pixels: JPEG cannot make it small, so each ladder step has its own size.
Data noise(int width, int height, unsigned seed = 7) {
    std::mt19937 random(seed);
    platform::RGBImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (auto& p : image.pixels) p = static_cast<std::uint8_t>(random());
    return platform::encodeJpeg(image, 95).value();
}

/// A photo whose left half is black and right half white, stored with the EXIF orientation `orientation`.
Data halvesWithOrientation(int width, int height, std::uint8_t orientation) {
    platform::RGBImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                image.pixels[(static_cast<std::size_t>(y) * width + x) * 3 + c] = x < width / 2 ? 0 : 255;
    Data jpeg = platform::encodeJpeg(image, 90).value();
    const Data exif = {0xFF, 0xE1,        0x00, 0x22, 'E',  'x',  'i',  'f',  0, 0,  // APP1, length 34
                       'M',  'M',         0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,        // big-endian TIFF, IFD0 at 8
                       0x00, 0x01,                                                   // one entry
                       0x01, 0x12,        0x00, 0x03, 0x00, 0x00, 0x00, 0x01,        // orientation, SHORT, 1
                       0x00, orientation, 0x00, 0x00,                                // the value
                       0x00, 0x00,        0x00, 0x00};                               // no next IFD
    jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
    return jpeg;
}

int greyAt(const platform::RGBImage& image, int x, int y) {
    return image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
}

TEST(ShrinkJPEGTest, TheFirstStepThatFitsIsSent) {
    const Data photo = noise(400, 300);
    // Each step's own encoding, from the whole photo.
    std::vector<Data> steps;
    for (const auto& step : shrinkLadder(400)) {
        const int w = step.longestSide, h = step.longestSide * 3 / 4;
        steps.push_back(platform::encodeJpeg(platform::decodeUprightJpeg(photo, w, h).value(), step.quality).value());
    }
    ASSERT_EQ(shrinkLadder(1280)[2], (ShrinkStep{960, 50}));
    ASSERT_EQ(shrinkLadder(1280)[3], (ShrinkStep{640, 50}));
    for (std::size_t i = 1; i < steps.size(); ++i) ASSERT_GT(steps[i - 1].size(), steps[i].size()) << i;
    const platform::PixelSize sizes[] = {{400, 300}, {400, 300}, {300, 225}, {200, 150}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        auto shrunk = shrinkJPEG(photo, 400, steps[i].size());
        ASSERT_TRUE(shrunk) << "step " << i + 1;
        EXPECT_EQ(shrunk->size(), steps[i].size()) << "step " << i + 1;
        EXPECT_EQ(platform::uprightJpegSize(*shrunk), sizes[i]) << "step " << i + 1;
    }
    EXPECT_EQ(shrinkJPEG(photo, 400, steps[3].size() - 1), std::nullopt);
    EXPECT_EQ(shrinkJPEG(platform::dataFrom("not a photo"), 400, 1'000'000), std::nullopt);
    // A small photo is never enlarged.
    EXPECT_EQ(platform::uprightJpegSize(shrinkJPEG(noise(64, 48), 1280, 700'000).value()),
              (platform::PixelSize{64, 48}));
}

TEST(ShrinkJPEGTest, TheOrientationIsAppliedAndNoMarkerKept) {
    const Data photo = halvesWithOrientation(64, 48, 6);
    ASSERT_EQ(platform::jpegOrientation(photo), 6);
    auto shrunk = shrinkJPEG(photo, 1280, 700'000);
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(platform::jpegOrientation(*shrunk), 1);
    auto image = platform::decodeJpegRGB(*shrunk).value();
    EXPECT_EQ(image.width, 48);  // portrait
    EXPECT_EQ(image.height, 64);
    // Turned a quarter clockwise: the black left half is now on top.
    EXPECT_LT(greyAt(image, 24, 8), 40);
    EXPECT_GT(greyAt(image, 24, 56), 215);
    // Upright sizes of every orientation.
    for (std::uint8_t o = 1; o <= 8; ++o)
        EXPECT_EQ(platform::uprightJpegSize(halvesWithOrientation(64, 48, o)),
                  (o >= 5 ? platform::PixelSize{48, 64} : platform::PixelSize{64, 48}))
            << int(o);
}

class AlertWatchFirstPhotoTest : public AlertWatchTestBed {
protected:
    const UUID event = UUID::random();
    std::optional<std::size_t> photoLimit;

    std::shared_ptr<AlertWatch> watching(bool firstPhoto = true) {
        auto c = parts();
        if (photoLimit) c.firstPhotoBytes = *photoLimit;
        watch = AlertWatch::make(std::move(c));
        watch->setIncludesFirstPhoto(firstPhoto);
        watch->startWatch(true);
        net->answer("/api/watch/pending-photo", {.hold = true});
        rt.runUntilIdle();
        watch->watchUnlock({event, platform::Date::now(), "unlock", 0, std::nullopt, std::nullopt});
        rt.runUntilIdle();
        return watch;
    }
    std::vector<std::string> photoFiles() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "outbox", error)) {
            auto name = entry.path().filename().string();
            if (name.size() > 4 && name.substr(name.size() - 4) == ".jpg") names.push_back(name);
        }
        return names;
    }
    std::vector<AlertWatchOp> photoOps() const {
        std::vector<AlertWatchOp> ops;
        for (const auto& op : probe().outbox().ops)
            if (op.route == AlertWatchRoute::pendingPhoto) ops.push_back(op);
        return ops;
    }
};

TEST_F(AlertWatchFirstPhotoTest, ThePhotoIsWrittenAndQueuedWithItsTiming) {
    watching();
    const std::uint64_t now = platform::runtime().clock().uptimeNanoseconds();
    watch->sendPhoto(event, noise(1600, 1200), now - 2'000'400'000);
    EXPECT_TRUE(probe().watched().at(event).photoQueued);
    watch->sendPhoto(event, noise(1600, 1200), now);  // a second call while the first is on its way
    rt.runUntilIdle();

    auto files = photoFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(isOutboxFileName(files[0]));
    auto ops = photoOps();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].file, files[0]);
    EXPECT_EQ(ops[0].eventID, event);
    EXPECT_FALSE(ops[0].body);
    auto written = platform::readFile(dir / "outbox" / files[0]).data.value();
    EXPECT_LE(written.size(), 700'000u);
    EXPECT_EQ(platform::uprightJpegSize(written), (platform::PixelSize{1280, 960}));
    EXPECT_EQ(log.messages("capture"), std::vector<std::string>{"pending-photo queued in 2000 ms"});
    EXPECT_EQ(sentTo("pending-photo").size(), 1u);
    EXPECT_TRUE(onBackground(sentTo("pending-photo")[0]));
}

TEST_F(AlertWatchFirstPhotoTest, APhotoThatCannotBeMadeSmallEnoughIsNotWrittenAndMayBeTriedAgain) {
    photoLimit = 2'000;
    watching();
    struct Case {
        const char* name;
        Data photo;
    };
    const Case cases[] = {{"too large even at 640 pixels", noise(1280, 960)},
                          {"not an image", platform::dataFrom("photo")}};
    for (const auto& c : cases) {
        log.sink().clear();
        watch->sendPhoto(event, c.photo, std::nullopt);
        rt.runUntilIdle();
        EXPECT_TRUE(photoFiles().empty()) << c.name;
        EXPECT_TRUE(photoOps().empty()) << c.name;
        EXPECT_EQ(logged("outbox: first photo not written"), 1u) << c.name;
        EXPECT_FALSE(probe().watched().at(event).photoQueued) << c.name;
    }
    watch->sendPhoto(event, testsupport::solidJpeg(128, 64, 48), std::nullopt);
    rt.runUntilIdle();
    EXPECT_EQ(photoOps().size(), 1u);
    EXPECT_EQ(log.messages("capture"), std::vector<std::string>{"pending-photo queued in -1 ms"});
}

TEST_F(AlertWatchFirstPhotoTest, ACancelDuringTheWriteDeletesTheFileAndQueuesNothing) {
    watching();
    watch->sendPhoto(event, testsupport::solidJpeg(128, 640, 480), std::nullopt);
    watch->cancel(event);  // before the written photo is back on the main actor
    rt.runUntilIdle();
    EXPECT_TRUE(photoFiles().empty());
    EXPECT_TRUE(photoOps().empty());
    EXPECT_TRUE(log.messages("capture").empty());
}

TEST_F(AlertWatchFirstPhotoTest, OnlyAnUnlockWatchedWithTheSwitchOnSendsItsPhoto) {
    watching(false);
    watch->setIncludesFirstPhoto(true);
    watch->sendPhoto(event, testsupport::solidJpeg(128), std::nullopt);
    watch->sendPhoto(UUID::random(), testsupport::solidJpeg(128), std::nullopt);
    rt.runUntilIdle();
    EXPECT_TRUE(photoFiles().empty());
    EXPECT_TRUE(photoOps().empty());
}

TEST_F(AlertWatchFirstPhotoTest, TheOutboxFolderIsMadeAgainWhenItWasRemoved) {
    watching();
    std::filesystem::remove_all(dir / "outbox");
    watch->sendPhoto(event, testsupport::solidJpeg(128), std::nullopt);
    rt.runUntilIdle();
    EXPECT_EQ(photoFiles().size(), 1u);
    EXPECT_EQ(photoOps().size(), 1u);
}

}  // namespace
}  // namespace vestagon
