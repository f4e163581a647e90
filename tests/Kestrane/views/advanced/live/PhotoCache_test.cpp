// The history's photo cache: photos read only through the store's lookup, the same picture handed out again
// without a decode, a changed file read anew, the least recently used dropped past the budget, and the
// Unlocks pane's detail photo read off the main thread behind a placeholder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>

#include "Kestrane/views/advanced/UnlocksPane.h"
#include "Kestrane/views/advanced/live/PhotoCache.h"
#include "platform/media/JpegImage.h"
#include "platform/runtime/Runtime.h"
#include "tests/Kestrane/views/advanced/HistoryTestBed.h"
#include "tests/support/KestraneStoreProbe.h"
#include "tests/support/StoreTestBed.h"

namespace {

using vestagon::PhotoCache;

class PhotoCacheTest : public testsupport::StoreTestBed {
protected:
    std::string write(const platform::UUID& id, double level) {
        const std::string name = id.uuidString() + "-1.jpg";
        EXPECT_TRUE(
            platform::writeFileAtomically(testsupport::KestraneStoreProbe{*store}.parts().vault->photos() / name,
                                          testsupport::greyJpeg(level))
                .ok());
        return name;
    }
};

TEST_F(PhotoCacheTest, HandsOutTheSamePictureUntilTheFileChanges) {
    launchStore();
    PhotoCache cache(1 << 20);
    auto read = cache.reader(store, 32, 24);
    const auto id = platform::UUID::random();
    const std::string name = write(id, 0.2);

    auto first = read(name);
    ASSERT_TRUE(first);
    // Every pixel the grey it was written with (51), opaque.
    ASSERT_EQ(first->rgba().size(), std::size_t{32} * 24 * 4);
    for (std::size_t i = 0; i < first->rgba().size(); i += 4) {
        ASSERT_NEAR(first->rgba()[i], 51, 2) << i;
        ASSERT_EQ(first->rgba()[i + 1], first->rgba()[i]) << i;
        ASSERT_EQ(first->rgba()[i + 2], first->rgba()[i]) << i;
        ASSERT_EQ(first->rgba()[i + 3], 255) << i;
    }
    auto again = read(name);
    EXPECT_TRUE(again && *again == *first) << "the same pixels, so the host's copy is kept too";
    EXPECT_EQ(cache.decodes(), 1u);

    // Names the store does not write, and files that are not there, give nothing.
    EXPECT_FALSE(read("../state.json"));
    EXPECT_FALSE(read(platform::UUID::random().uuidString() + "-1.jpg"));

    // A rewritten file (another size) is decoded again.
    const platform::Data bigger = platform::encodeJpegFromGrey({64, 48, std::vector<std::uint8_t>(64 * 48, 200)}, 95)
                                      .value();
    ASSERT_TRUE(
        platform::writeFileAtomically(testsupport::KestraneStoreProbe{*store}.parts().vault->photos() / name, bigger)
            .ok());
    auto changed = read(name);
    ASSERT_TRUE(changed);
    EXPECT_FALSE(*changed == *first);
}

TEST_F(PhotoCacheTest, DropsTheLeastRecentlyUsedPastItsBudget) {
    launchStore();
    // Each 32 x 24 picture takes 3 KiB: two fit.
    PhotoCache cache(2 * 32 * 24 * 4);
    auto read = cache.reader(store, 32, 24);
    const std::string a = write(platform::UUID::random(), 0.1);
    const std::string b = write(platform::UUID::random(), 0.5);
    const std::string c = write(platform::UUID::random(), 0.9);
    const auto oldA = read(a);
    const auto oldB = read(b);
    read(a);
    const auto oldC = read(c);  // b was the least recent
    EXPECT_EQ(cache.bytes(), 2u * 32 * 24 * 4);
    EXPECT_TRUE(*read(a) == *oldA);
    EXPECT_TRUE(*read(c) == *oldC);
    EXPECT_FALSE(*read(b) == *oldB) << "b was dropped and read anew";
}

TEST_F(PhotoCacheTest, ListsReadOffTheMainThreadAndHearWhenAPictureIsReady) {
    launchStore();
    PhotoCache cache(1 << 20);
    int announced = 0;
    auto heard = cache.objectWillChange.publisher().sink([&](const platform::Unit&) { ++announced; });
    auto soon = cache.soonReader(store, 32, 24);
    const std::string name = write(platform::UUID::random(), 0.3);

    // The row shows its placeholder; asked again before the picture is ready, it is decoded once.
    EXPECT_FALSE(soon(name));
    EXPECT_FALSE(soon(name));
    EXPECT_EQ(cache.decoding(), 1u);
    rt.runUntilIdle();
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(cache.decoding(), 0u);
    auto ready = soon(name);
    ASSERT_TRUE(ready);
    auto now = cache.reader(store, 32, 24)(name);
    EXPECT_TRUE(now && *now == *ready) << "the kept picture, not a second decode";
    EXPECT_EQ(cache.decodes(), 1u);

    // Names the store does not write and missing files start nothing.
    EXPECT_FALSE(soon("../state.json"));
    EXPECT_FALSE(soon(platform::UUID::random().uuidString() + "-1.jpg"));
    EXPECT_EQ(cache.decoding(), 0u);

    // Cleared while decoding (the last window went): the late picture is not kept, and nothing is announced.
    const std::string late = write(platform::UUID::random(), 0.7);
    EXPECT_FALSE(soon(late));
    cache.clear();
    rt.runUntilIdle();
    EXPECT_EQ(cache.bytes(), 0u);
    EXPECT_EQ(announced, 1);
    // A file that is no JPEG ends its decode with no picture, and is not announced either.
    const std::string broken = platform::UUID::random().uuidString() + "-1.jpg";
    ASSERT_TRUE(platform::writeFileAtomically(testsupport::KestraneStoreProbe{*store}.parts().vault->photos() / broken,
                                              platform::Data{'n', 'o', 't'})
                    .ok());
    EXPECT_FALSE(soon(broken));
    rt.runUntilIdle();
    EXPECT_FALSE(soon(broken)) << "asked again, it is tried again and still gives none";
    rt.runUntilIdle();
    EXPECT_EQ(announced, 1);
}

TEST_F(PhotoCacheTest, PicturesThatComeInTogetherAreAnnouncedOnce) {
    launchStore();
    PhotoCache cache(1 << 20);
    int announced = 0;
    auto heard = cache.objectWillChange.publisher().sink([&](const platform::Unit&) { ++announced; });
    auto soon = cache.soonReader(store, 32, 24);
    std::vector<std::string> names;
    for (double level : {0.2, 0.4, 0.6, 0.8}) names.push_back(write(platform::UUID::random(), level));

    // The rows a window built ask for their photos in one go: one announcement once all are in, so that the
    // window is drawn again once rather than once per photo.
    for (const auto& name : names) EXPECT_FALSE(soon(name));
    EXPECT_EQ(cache.decoding(), names.size());
    rt.runUntilIdle();
    EXPECT_EQ(announced, 1);
    for (const auto& name : names) EXPECT_TRUE(soon(name)) << name;

    // The batch is announced even when the last decode of it gives no picture.
    const std::string good = write(platform::UUID::random(), 0.5);
    const std::string broken = platform::UUID::random().uuidString() + "-1.jpg";
    ASSERT_TRUE(platform::writeFileAtomically(testsupport::KestraneStoreProbe{*store}.parts().vault->photos() / broken,
                                              platform::Data{'n', 'o', 't'})
                    .ok());
    EXPECT_FALSE(soon(good));
    EXPECT_FALSE(soon(broken));
    rt.runUntilIdle();
    rt.advance(PhotoCache::batchWait);
    EXPECT_EQ(announced, 2);
    EXPECT_TRUE(soon(good));
}

TEST_F(PhotoCacheTest, DecodesAskedForWhileAViewIsDrawnStartAfterTheDrawingAFewAtATime) {
    launchStore();
    std::atomic<int> started{0}, running{0}, most{0};
    PhotoCache cache(1 << 20, [&](const platform::Data&, int width, int height) {
        ++started;
        const int now = ++running;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // long enough for others to overlap
        --running;
        return std::optional<platform::RGBImage>(platform::RGBImage{
            width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, 0x40)});
    });
    auto soon = cache.soonReader(store, 32, 24);
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) names.push_back(write(platform::UUID::random(), 0.1 * (i + 1)));

    // The drawing asks for every row's photo; none is decoded while it goes on, so that no decode takes a core
    // from it.
    for (const auto& name : names) EXPECT_FALSE(soon(name));
    EXPECT_EQ(started.load(), 0);
    EXPECT_EQ(cache.decoding(), names.size());
    // Then they come, never more than two at once.
    rt.runUntilIdle();
    EXPECT_EQ(started.load(), 8);
    EXPECT_LE(most.load(), 2);
    EXPECT_EQ(cache.decoding(), 0u);
    for (const auto& name : names) EXPECT_TRUE(soon(name)) << name;
}

TEST_F(PhotoCacheTest, ListPicturesAndFilledAndLostPlacesAreAnnouncedApart) {
    launchStore();
    PhotoCache cache(1 << 20);
    int all = 0, arrivals = 0, filled = 0, lost = 0;
    auto heardAll = cache.objectWillChange.publisher().sink([&](const platform::Unit&) { ++all; });
    auto heardArrivals = cache.arrivals().objectWillChange.publisher().sink([&](const platform::Unit&) { ++arrivals; });
    auto heardFilled = cache.placesFilled().objectWillChange.publisher().sink([&](const platform::Unit&) { ++filled; });
    auto heardLost = cache.placesLost().objectWillChange.publisher().sink([&](const platform::Unit&) { ++lost; });
    auto soon = cache.soonReader(store, 32, 24);
    auto placeholder = cache.placeholderReader(store, 64, 48);

    // A list's photo: its rows take it as a live picture, and no placeholder waited.
    EXPECT_FALSE(soon(write(platform::UUID::random(), 0.3)));
    rt.runUntilIdle();
    EXPECT_EQ(std::tie(all, arrivals, filled, lost), std::make_tuple(1, 1, 0, 0));

    // A detail's photo fills the place its placeholder kept.
    const std::string detail = write(platform::UUID::random(), 0.6);
    EXPECT_TRUE(placeholder(detail));
    rt.runUntilIdle();
    EXPECT_EQ(std::tie(all, arrivals, filled, lost), std::make_tuple(2, 2, 1, 0));

    // A detail whose file is no JPEG gives way to its note: nothing arrived for the lists.
    const std::string broken = platform::UUID::random().uuidString() + "-1.jpg";
    ASSERT_TRUE(platform::writeFileAtomically(testsupport::KestraneStoreProbe{*store}.parts().vault->photos() / broken,
                                              platform::Data{'n', 'o', 't'})
                    .ok());
    EXPECT_TRUE(placeholder(broken));
    rt.runUntilIdle();
    EXPECT_EQ(std::tie(all, arrivals, filled, lost), std::make_tuple(3, 2, 2, 1));
}

/// The pane over a cache whose decoder notes the threads it ran on and gives a picture of one colour.
class DetailPhotoTest : public historytest::HistoryTestBed {
protected:
    std::atomic<int> decodesOnMain{0}, decodesOff{0}, detailDecodes{0};
    std::atomic<bool> failing{false};  // every decode gives no picture
    PhotoCache cache{
        std::size_t{64} << 20, [this](const platform::Data&, int width, int height) {
            (platform::runtime().isMainThread() ? decodesOnMain : decodesOff)++;
            if (width == PhotoCache::detailWidth) ++detailDecodes;
            if (failing) return std::optional<platform::RGBImage>();
            return std::optional<platform::RGBImage>(platform::RGBImage{
                width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, 0x80)});
        }};

    /// `asTheProgram`: wired as the program wires it, the cells taking their photos as live pictures.
    void show(bool asTheProgram = false) {
        vestagon::UnlocksPane::Sources s;
        s.store = store;
        s.observed = {store.get(), &cache};
        if (asTheProgram) {
            s.observed = {store.get(), &cache.placesLost()};
            s.photoArrivals = &cache.arrivals();
        }
        s.cellPhoto = cache.soonReader(store, PhotoCache::thumbnailWidth, PhotoCache::thumbnailHeight);
        s.detailPhoto = cache.placeholderReader(store, PhotoCache::detailWidth, PhotoCache::detailHeight);
        present([s] {
            return platform::ui::View(vestagon::UnlocksPane{
                s, platform::ui::Binding<std::optional<platform::UUID>>::stored(std::nullopt), [] {}});
        });
    }
    /// The detail's photo as drawn: the one picture at the detail's size.
    const platform::ui::Node* detailImage() {
        return ui->find([](const platform::ui::Node& n) {
            return n.kind == platform::ui::NodeKind::image &&
                   n.as<platform::ui::ImageData>().bitmap.width() == PhotoCache::detailWidth;
        });
    }
};

TEST_F(DetailPhotoTest, TheDetailPhotoIsDecodedOffTheMainThreadAndShowsOnceDecoded) {
    startWithFingerprint();
    testsupport::writable(store->historyUnlocked) = true;
    show();
    ASSERT_TRUE(ui->hasText("No unlocks by anyone else")) << "the history is open";

    vestagon::UnlockEvent e(platform::UUID::random(), platform::Date::now().adding(-60));
    e.photoFiles = {historytest::photoName(e)};
    file(historytest::photoName(e));
    testsupport::writable(store->events) = std::vector<vestagon::UnlockEvent>{e};

    // The drawing that shows the unlock asks for its photo and keeps the photo's place: no picture yet, and
    // no note that there is none.
    graph->setNeedsRender();
    ui->root();
    EXPECT_EQ(cache.decoding(), 2u) << "the cell's and the detail's picture";
    EXPECT_EQ(detailImage(), nullptr);
    EXPECT_FALSE(ui->hasText("No photo: the camera couldn't be used."));
    EXPECT_TRUE(ui->button("That was me…"));

    // Once decoded (off the main thread), the cache's announcement draws it.
    rt.runUntilIdle();
    ui->root();
    EXPECT_EQ(decodesOnMain.load(), 0);
    EXPECT_EQ(decodesOff.load(), 2);
    const platform::ui::Node* photo = detailImage();
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->as<platform::ui::ImageData>().bitmap.rgba()[0], 0x80);
    EXPECT_FALSE(ui->hasText("No photo: the camera couldn't be used."));

    // A photo file that gives no picture ends the wait with the note, and is not decoded again.
    vestagon::UnlockEvent broken(platform::UUID::random(), platform::Date::now().adding(-30));
    broken.photoFiles = {historytest::photoName(broken)};
    ASSERT_TRUE(platform::writeFileAtomically(
                    testsupport::KestraneStoreProbe{*store}.parts().vault->photos() / broken.photoFiles[0],
                    platform::Data{'n', 'o', 't'})
                    .ok());
    failing = true;
    testsupport::writable(store->events) = std::vector<vestagon::UnlockEvent>{broken, e};
    rt.runUntilIdle();
    ui->root();
    EXPECT_TRUE(ui->hasText("No photo: the camera couldn't be used."));
    EXPECT_EQ(detailDecodes.load(), 2);
    changed();
    EXPECT_EQ(detailDecodes.load(), 2) << "the detail asks once";
}

TEST_F(DetailPhotoTest, CellsWiredAsTheProgramShowTheirPhotosOnceDecoded) {
    startWithFingerprint();
    testsupport::writable(store->historyUnlocked) = true;
    std::vector<vestagon::UnlockEvent> events;
    for (int i = 0; i < 3; ++i) {
        vestagon::UnlockEvent e(platform::UUID::random(), platform::Date::now().adding(-60.0 * (i + 1)));
        e.photoFiles = {historytest::photoName(e)};
        file(historytest::photoName(e));
        events.push_back(e);
    }
    testsupport::writable(store->events) = events;
    show(true);
    auto thumbnails = [&] {
        int n = 0;
        ui->root().visit([&](const platform::ui::Node& node) {
            if (node.kind == platform::ui::NodeKind::image &&
                node.as<platform::ui::ImageData>().bitmap.width() == PhotoCache::thumbnailWidth)
                ++n;
            return true;
        });
        return n;
    };

    // The cells' photos and the detail's come in one batch, and each takes its own in place.
    rt.runUntilIdle();
    EXPECT_EQ(thumbnails(), 3);
    ASSERT_NE(detailImage(), nullptr);
    EXPECT_EQ(decodesOnMain.load(), 0);
}

}  // namespace
