// The unlocks' files in the photos folder: a clip takes its name only as its unlock names it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "tests/support/StoreTestBed.h"

namespace vestagon {
namespace {

namespace fs = std::filesystem;
using platform::UUID;
using Purpose = KestraneStore::OwnerPurpose;

/// A clip writer whose conversion has written its file and not yet answered: a stop then is the moment
/// between the file being whole and the guard hearing of it. It answers once released.
class HeldClipRecorder final : public ClipRecording {
public:
    std::vector<fs::path> destinations;

    platform::Async<bool> record(fs::path to, double, bool, std::function<void()> started) override {
        destinations.push_back(to);
        if (started) started();
        if (!platform::writeFileAtomically(to, std::string_view("mp4"))) co_return false;
        auto answer = released_;
        co_return co_await answer;
    }
    void release(bool kept) { released_.resolve(kept); }

private:
    platform::Future<bool> released_;
};

class StoreFilesTest : public testsupport::StoreTestBed {
protected:
    std::shared_ptr<HeldClipRecorder> held = std::make_shared<HeldClipRecorder>();

    /// A launched store, turned on, whose clips are converted by the held recorder.
    void armedWithHeldClips() {
        choice.video = true;
        auto parts = storeParts();
        parts.clips = held;
        store = Store::make(parts);
        store->launch();
        rt.runUntilIdle();
        store->turnOn(ArmSource::owner());
        rt.runUntilIdle();
    }
    /// The next start: a new store over the same folder, the one before stopped where it was.
    void startAgain() {
        store->finishSaving();
        inFlight().observers().clear();
        launchStore();
    }
    fs::path photos() { return dir / "photos"; }
    void put(const std::string& name) {
        fs::create_directories(photos());
        ASSERT_TRUE(platform::writeFileAtomically(photos() / name, testsupport::greyJpeg(0.5)));
    }
    std::set<std::string> namesInPhotos() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(photos())) names.insert(entry.path().filename().string());
        return names;
    }
    /// The files in the photos folder that no listed unlock names.
    std::set<std::string> unnamed() {
        std::set<std::string> names = namesInPhotos();
        for (const auto& e : store->events.get())
            for (const auto& name : e.files()) names.erase(name);
        return names;
    }
    std::set<std::string> filesOf(const UUID& id) {
        std::set<std::string> names;
        for (const auto& name : namesInPhotos())
            if (name.starts_with(id.uuidString())) names.insert(name);
        return names;
    }
};

TEST_F(StoreFilesTest, AClipIsConvertedUnderATemporaryNameAndTakesItsOwnAsItsUnlockNamesIt) {
    armedWithHeldClips();
    const UUID id = unlockInHand();
    rt.advance(6.0);
    const std::string clip = id.uuidString() + "-video.mp4";
    ASSERT_EQ(held->destinations.size(), 1u);
    EXPECT_EQ(held->destinations[0], photos() / (clip + ".part"));
    EXPECT_FALSE(photoExists(clip)) << "a clip its unlock does not name yet has no clip's name";

    held->release(true);
    rt.runUntilIdle();
    EXPECT_EQ(store->event(id)->videoFile, clip);
    EXPECT_EQ(filesOf(id), (std::set<std::string>{id.uuidString() + "-0.jpg", clip}));
    EXPECT_EQ(stateFile()["events"][0]["videoFile"], clip);
}

}  // namespace
}  // namespace vestagon
