// The unlocks' files in the photos folder: a clip takes its name only as its unlock names it, the start's sweep
// names or removes what a stop left that no unlock names, and confirming or removing an unlock takes every file
// of it.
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

TEST_F(StoreFilesTest, AStopAsAClipsConversionHasWrittenItsFileLeavesNoFileThatNoUnlockNames) {
    armedWithHeldClips();
    const UUID id = unlockInHand();
    rt.advance(6.0);
    ASSERT_EQ(held->destinations.size(), 1u);
    ASSERT_TRUE(fs::exists(held->destinations[0]));

    // The program stops here: the conversion's file is whole, and the guard never heard of it.
    startAgain();
    EXPECT_EQ(unnamed(), std::set<std::string>{}) << "left in the photos folder, named by no unlock";
    ASSERT_TRUE(store->event(id));
    EXPECT_EQ(filesOf(id), std::set<std::string>{id.uuidString() + "-0.jpg"}) << "a half-made clip never joins";

    testsupport::writable(store->historyUnlocked) = true;
    store->markWasMe(id);
    EXPECT_EQ(filesOf(id), std::set<std::string>{});
}

TEST_F(StoreFilesTest, TheStartNamesWhatAStopLeftUnnamedAndRemovesTheRestOfTheUnlocksForms) {
    const UUID known = *UUID::parse("A1B2C3D4-0000-4000-8000-000000000001");
    const UUID filmed = *UUID::parse("A1B2C3D4-0000-4000-8000-000000000002");
    const UUID gone = *UUID::parse("A1B2C3D4-0000-4000-8000-000000000003");
    auto name = [](const UUID& id, const std::string& rest) { return id.uuidString() + rest; };
    {
        UnlockEvent k(known, platform::Date::now().adding(-60));
        k.addPhotos({name(known, "-0.jpg")}, UnlockEvent::VaultPhoto::Kind::unlock, k.date);
        k.vaultPhotos[0].state = UnlockEvent::VaultPhoto::State::saved;
        k.vault = UnlockEvent::VaultState::saved;
        k.resolved = true;
        UnlockEvent f(filmed, platform::Date::now().adding(-120));
        f.videoFile = name(filmed, "-video-9.mp4");
        f.resolved = true;
        SavedState saved;
        saved.events = {k, f};
        ASSERT_TRUE(PhotoVault(dir.path()).saveState(saved));
    }
    ASSERT_TRUE(platform::writeFileAtomically(dir / "outside.jpg", std::string_view("theirs")));

    enum class Joins { none, photo, clip, openingClip };
    struct Case {
        const char* name;
        std::string file;
        std::function<void(const fs::path&)> plant;
        bool stays;
        Joins joins;
    };
    const auto file = [this](const fs::path& path) {
        ASSERT_TRUE(platform::writeFileAtomically(path, testsupport::greyJpeg(0.5)));
    };
    const auto link = [this](const fs::path& path) { fs::create_symlink(dir / "outside.jpg", path); };
    const auto folder = [](const fs::path& path) { fs::create_directories(path); };
    const Case cases[] = {
        {"a photo its unlock names", name(known, "-0.jpg"), file, true, Joins::none},
        {"a photo of a listed unlock that names no such photo", name(known, "-1.jpg"), file, true, Joins::photo},
        {"the clip of a listed unlock that has none", name(known, "-video.mp4"), file, true, Joins::clip},
        {"a clip of a later opening of a listed unlock", name(known, "-video-2.mp4"), file, true, Joins::openingClip},
        {"a clip of an unlock that keeps another as its clip", name(filmed, "-video.mp4"), file, false, Joins::none},
        {"a photo of an unlock not listed", name(gone, "-0.jpg"), file, false, Joins::none},
        {"a clip of an unlock not listed", name(gone, "-video.mp4"), file, false, Joins::none},
        {"a clip's temporary, of a listed unlock", name(known, "-video-3.mp4.part"), file, false, Joins::none},
        {"a name of another form", "notes.txt", file, true, Joins::none},
        {"an unlock's name in lower case", "a1b2c3d4-0000-4000-8000-000000000003-0.jpg", file, true, Joins::none},
        {"a link in an unlock's name", name(known, "-4.jpg"), link, true, Joins::none},
        {"a folder in an unlock's name", name(gone, "-5.jpg"), folder, true, Joins::none},
    };
    fs::create_directories(photos());
    for (const auto& c : cases) c.plant(photos() / c.file);

    launchStore();
    const UnlockEvent* k = store->event(known);
    ASSERT_TRUE(k);
    platform::Json savedKnown;
    const platform::Json saved = stateFile();
    for (const auto& e : saved["events"])
        if (e["id"] == known.uuidString()) savedKnown = e;
    auto has = [](const std::vector<std::string>& names, const std::string& n) {
        return std::find(names.begin(), names.end(), n) != names.end();
    };
    for (const auto& c : cases) {
        std::error_code error;
        EXPECT_EQ(fs::exists(fs::symlink_status(photos() / c.file, error)), c.stays) << c.name;
        EXPECT_EQ(has(k->photoFiles, c.file), c.joins == Joins::photo || c.file == name(known, "-0.jpg")) << c.name;
        EXPECT_EQ(k->videoFile == c.file, c.joins == Joins::clip) << c.name;
        EXPECT_EQ(has(k->openingClips, c.file), c.joins == Joins::openingClip) << c.name;
        EXPECT_EQ(savedKnown.dump().find('"' + c.file + '"') != std::string::npos,
                  c.joins != Joins::none || c.file == name(known, "-0.jpg"))
            << c.name << ": " << savedKnown.dump();
    }
    EXPECT_EQ(store->event(filmed)->videoFile, name(filmed, "-video-9.mp4"));
    EXPECT_TRUE(fs::exists(dir / "outside.jpg"));
    // What joined an unlock whose files go to the vault goes there too.
    EXPECT_EQ(k->vault, UnlockEvent::VaultState::queued);
    EXPECT_EQ(vaultClient->uploadsHanded(), 3u);
}

TEST_F(StoreFilesTest, AStateReadInPartLeavesThePhotosFolderAsItIs) {
    ASSERT_TRUE(platform::writeFileAtomically(dir / "state.json", [] {
        std::ifstream in(std::string(VESTAGON_SOURCE_DIR) + "/tests/Kestrane/core/fixtures/state-partial.json");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }()));
    const std::string unread = "0D0D0D0D-0000-4000-8000-000000000001-0.jpg";
    put(unread);
    launchStore();
    ASSERT_EQ(store->stateNotice.get().has_value(), true);
    EXPECT_TRUE(photoExists(unread)) << "the unlocks that did not read may name it";
}

TEST_F(StoreFilesTest, ConfirmingOrRemovingAnUnlockTakesEveryFileOfIt) {
    auto prove = [this](Purpose purpose, const std::string& pin, const std::string& answer) {
        for (bool isAnswer : {false, true})
            (void)runTask([&]() -> platform::Async<KestraneStore::ProofOutcome> {
                auto step = isAnswer ? store->proveAnswer(answer, purpose) : store->provePIN(pin, purpose);
                co_return co_await step;
            });
    };
    struct Case {
        const char* name;
        std::function<void(const UUID&)> confirm;
    };
    const Case cases[] = {
        {"the owner's proof in the guarded window",
         [&](const UUID&) { prove(Purpose::confirmUnlock, auth->pin, auth->answer); }},
        {"\"That was me\" in the history",
         [this](const UUID& id) {
             testsupport::writable(store->historyUnlocked) = true;
             store->markWasMe(id);
         }},
        {"removed from the list", [this](const UUID& id) { store->removeUnlock(id); }},
    };
    ASSERT_TRUE(platform::writeFileAtomically(dir / "outside.jpg", std::string_view("theirs")));
    for (const auto& c : cases) {
        held = std::make_shared<HeldClipRecorder>();
        armedWithHeldClips();
        const UUID id = unlockInHand();
        rt.advance(6.0);  // its clip converted, not yet named
        const std::string other = UUID::random().uuidString() + "-0.jpg";
        // What no record names: photos and a clip a stop left unnamed, a name of another form, a link.
        for (const auto& name :
             {other, id.uuidString() + "-7.jpg", id.uuidString() + "-video-3.mp4", id.uuidString() + "-notes.txt"})
            put(name);
        fs::create_symlink(dir / "outside.jpg", photos() / (id.uuidString() + "-8.jpg"));
        ASSERT_EQ(filesOf(id).size(), 6u) << c.name;

        c.confirm(id);
        EXPECT_EQ(store->event(id), nullptr) << c.name;
        EXPECT_EQ(filesOf(id), (std::set<std::string>{id.uuidString() + "-notes.txt", id.uuidString() + "-8.jpg"}))
            << c.name;
        EXPECT_TRUE(photoExists(other)) << c.name;
        // The conversion answers after all: its clip has no unlock to join.
        held->release(true);
        rt.runUntilIdle();
        EXPECT_EQ(filesOf(id).size(), 2u) << c.name;
        EXPECT_TRUE(fs::exists(dir / "outside.jpg")) << c.name;

        fs::remove_all(photos());
        store->finishSaving();
        inFlight().observers().clear();
        store.reset();
        fs::remove(dir / "state.json");
    }
}

}  // namespace
}  // namespace vestagon
