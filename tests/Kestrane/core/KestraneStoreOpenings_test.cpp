// Openings of watched items while an unlock is in hand: which app openings count, the clip an opening gets
// and its name, the way opening photos and clips join a vault upload already under way, and a clip whose
// unlock is removed while it records.
#include <gtest/gtest.h>

#include "platform/foundation/Logger.h"
#include "tests/support/StoreTestBed.h"

namespace vestagon {
namespace {

using platform::Date;
using platform::UUID;

class StoreOpeningsTest : public testsupport::StoreTestBed {
protected:
    void SetUp() override { features.on = {DripFeature::watched}; }

    WatchHit hitOf(WatchTarget::Kind kind, const std::string& name, Date at = Date::now()) {
        WatchTarget target;
        target.id = UUID::random();
        target.kind = kind;
        target.displayName = name;
        return {target, at};
    }
    /// A watched file opened while its one-photo capture takes 0.2 s; returns when the capture is over.
    void openFile(const std::string& name) {
        scriptBurst({0.6}, 0.2);
        watch->hit(hitOf(WatchTarget::Kind::file, name));
        rt.advance(0.3);
    }
    std::filesystem::path clipPath(const UUID& id, int n) {
        return dir / "photos" / (id.uuidString() + "-video-" + std::to_string(n) + ".mp4");
    }
    std::string clipName(const UUID& id, int n) { return clipPath(id, n).filename().string(); }
    /// Where the clip is converted, until its unlock names it.
    std::filesystem::path converting(const UUID& id, int n) { return clipPath(id, n).string() + ".part"; }
};

TEST_F(StoreOpeningsTest, AppOpeningsCloseToTheUnlockOrTheProofDoNotCount) {
    armedStore();
    UUID id = unlockInHand();
    Date unlockedAt = front().date;

    // The app that comes forward as the owner unlocks is no opening, whichever side of the unlock it lies.
    for (double offset : {-2.9, -1.0, 2.9}) {
        watch->hit(hitOf(WatchTarget::Kind::app, "Mail", unlockedAt.adding(offset)));
        EXPECT_EQ(store->events.get().size(), 1u) << offset;
        EXPECT_TRUE(front().alsoOpened.empty()) << offset;
    }
    watch->hit(hitOf(WatchTarget::Kind::app, "Mail", unlockedAt.adding(3.1)));
    EXPECT_EQ(front().alsoOpened, (std::vector<UnlockEvent::Trigger>{{"watched-app", "Mail"}}));
    EXPECT_EQ(inFlight().watchedThisSitting().at({"watched-app", "Mail"}), id);

    // The owner proves themselves: an app within 3.0 s of that is theirs too, one later starts an unlock.
    testsupport::writable(store->historyUnlocked) = true;
    ASSERT_TRUE(store->markWasMe(id));
    Date provedAt = *inFlight().ownerProvedAt();
    rt.advance(2.0);
    scriptBurst({0.6}, 0.5);
    watch->hit(hitOf(WatchTarget::Kind::app, "Notes", provedAt.adding(2.9)));
    watch->hit(hitOf(WatchTarget::Kind::app, "Notes", provedAt.adding(-2.9)));
    EXPECT_TRUE(store->events.get().empty());
    watch->hit(hitOf(WatchTarget::Kind::app, "Notes", provedAt.adding(3.1)));
    ASSERT_EQ(store->events.get().size(), 1u);
    EXPECT_EQ(front().trigger, (UnlockEvent::Trigger{"watched-app", "Notes"}));
}

TEST_F(StoreOpeningsTest, AnAppOpenedAgainInTheSittingCountsOnItsOwnUnlock) {
    armedStore();
    scriptBurst({0.6}, 0.5);
    watch->hit(hitOf(WatchTarget::Kind::app, "Mail"));
    rt.advance(1.0);
    UUID byApp = front().id;
    scriptBurst({0.6}, 0.5);
    watch->hit(hitOf(WatchTarget::Kind::file, "Taxes.pdf"));
    rt.advance(1.0);
    ASSERT_EQ(store->events.get().size(), 2u);
    UUID byFile = front().id;

    // Mail again while the file's unlock is in hand: one more opening of the first unlock, no third unlock.
    watch->hit(hitOf(WatchTarget::Kind::app, "Mail"));
    EXPECT_EQ(store->events.get().size(), 2u);
    EXPECT_EQ(store->event(byApp)->watchedOpenings, 2);
    EXPECT_EQ(store->event(byFile)->watchedOpenings, 1);
    EXPECT_EQ(stateFile()["events"][1]["watchedOpenings"], 2);

    // Its unlock removed: the opening is dropped, and still starts nothing.
    store->removeUnlock(byApp);
    watch->hit(hitOf(WatchTarget::Kind::app, "Mail"));
    EXPECT_EQ(store->events.get().size(), 1u);
    EXPECT_EQ(store->unlockInHand(), byFile);
}

TEST_F(StoreOpeningsTest, AnOpeningGetsAClipOfItsOwnWhenNoneRecords) {
    armedStore();
    UUID id = unlockInHand();  // no clip wanted for the unlock itself
    EXPECT_TRUE(store->clipStates.get().at(id).is(ClipState::Case::off));
    EXPECT_TRUE(clips->destinations.empty());

    choice.video = true;
    choice.sound = true;
    Date opened = Date::now();
    openFile("Taxes.pdf");
    ASSERT_EQ(clips->destinations.size(), 1u);
    EXPECT_EQ(clips->destinations[0], converting(id, 2));
    EXPECT_TRUE(clips->sounds[0]);
    EXPECT_TRUE(store->clipsWithSound.get().count(id));
    EXPECT_TRUE(store->clipStates.get().at(id).is(ClipState::Case::recording));

    // A second opening while that clip records gets its photo and no clip.
    openFile("Other.pdf");
    EXPECT_EQ(front().openingPhotos.size(), 2u);
    EXPECT_EQ(clips->destinations.size(), 1u);

    rt.advance(5.0);
    EXPECT_EQ(store->clipStates.get().at(id), ClipState::saved(clipName(id, 2)));
    EXPECT_EQ(front().openingClips, std::vector<std::string>{clipName(id, 2)});
    EXPECT_FALSE(front().videoFile);
    const auto& entry = front().vaultPhotos.back();
    EXPECT_EQ(entry.file, clipName(id, 2));
    EXPECT_NEAR(entry.takenAt.since(opened), 0.2, 1e-3) << "dated when it began, after the opening's photo";
    EXPECT_EQ(entry.state, UnlockEvent::VaultPhoto::State::waiting);
    EXPECT_EQ(stateFile()["events"][0]["openingClips"][0], clipName(id, 2));

    // The next opening, without sound this time, takes the next number.
    choice.sound = false;
    openFile("Third.pdf");
    ASSERT_EQ(clips->destinations.size(), 2u);
    EXPECT_EQ(clips->destinations[1], converting(id, 3));
    EXPECT_FALSE(clips->sounds[1]);
    EXPECT_FALSE(store->clipsWithSound.get().count(id));
}

TEST_F(StoreOpeningsTest, AnOpeningClipStartsOnlyWhenEveryGateIsOpen) {
    armedStore();
    UUID id = unlockInHand();
    ExtrasChoice video{true, false, false};
    auto pending = [] { return platform::spawn([]() -> platform::Async<void> { co_await platform::sleepFor(1000); }); };
    auto clipState = [&](std::optional<ClipState> state) {
        testsupport::writable(store->clipStates).modify([&](std::map<UUID, ClipState>& states) {
            if (state)
                states[id] = *state;
            else
                states.erase(id);
        });
    };
    struct Gate {
        const char* name;
        std::function<void()> close, open;
        ExtrasChoice choice;
    };
    UUID other = UUID::random();
    const Gate gates[] = {
        {"the guard off", [&] { testsupport::writable(store->armed) = false; },
         [&] { testsupport::writable(store->armed) = true; }, video},
        {"no unlock in hand", [&] { inFlight().currentUnlockID().reset(); }, [&] { inFlight().currentUnlockID() = id; },
         video},
        {"video off for the opening", [] {}, [] {}, ExtrasChoice{false, true, false}},
        {"no camera access", [&] { cameraOK = false; }, [&] { cameraOK = true; }, video},
        {"a capture runs", [&] { inFlight().captureTask() = pending(); },
         [&] {
             inFlight().captureTask().cancel();
             inFlight().captureTask() = platform::Task<void>();
         },
         video},
        {"another clip records", [&] { inFlight().clipTasks()[other] = pending(); },
         [&] {
             inFlight().clipTasks()[other].cancel();
             inFlight().clipTasks().erase(other);
         },
         video},
        {"its clip is starting", [&] { clipState(ClipState::starting()); }, [&] { clipState(ClipState::off()); },
         video},
        {"its clip records", [&] { clipState(ClipState::recording()); }, [&] { clipState(ClipState::off()); }, video},
    };
    for (const auto& gate : gates) {
        gate.close();
        auto before = store->clipStates.get();
        store->startOpeningClip(id, gate.choice);
        rt.runUntilIdle();
        EXPECT_TRUE(clips->destinations.empty()) << gate.name;
        EXPECT_EQ(store->clipStates.get(), before) << gate.name;
        gate.open();
    }
    // The unlock in hand no longer listed.
    inFlight().currentUnlockID() = other;
    store->startOpeningClip(other, video);
    EXPECT_TRUE(clips->destinations.empty());
    EXPECT_EQ(store->clipStates.get().count(other), 0u);
    inFlight().currentUnlockID() = id;

    // A failed clip before does not hold the next one back.
    clipState(ClipState::failed());
    store->startOpeningClip(id, video);
    rt.runUntilIdle();
    ASSERT_EQ(clips->destinations.size(), 1u);
    EXPECT_TRUE(store->clipStates.get().at(id).is(ClipState::Case::recording));
}

TEST_F(StoreOpeningsTest, AnOpeningClipTakesTheFirstFreeNumberFromTwo) {
    armedStore();
    UUID id = unlockInHand();
    clips->starts = false;  // answers at once that nothing was kept
    struct Case {
        const char* name;
        std::vector<int> listed;  // opening clips of the unlock
        std::optional<int> own;   // the unlock's own clip, named like an opening's
        std::vector<int> onDisk;  // files left in the photos folder, not listed
        int expected;
    };
    const Case cases[] = {
        {"nothing there", {}, std::nullopt, {}, 2},         {"2 listed", {2}, std::nullopt, {}, 3},
        {"2 is the unlock's own clip", {}, 2, {}, 3},       {"2 left on disk", {}, std::nullopt, {2}, 3},
        {"2 listed, 3 on disk, 4 its own", {2}, 4, {3}, 5}, {"a gap is filled", {3}, std::nullopt, {}, 2},
    };
    for (const auto& c : cases) {
        testsupport::writable(store->events).modify([&](std::vector<UnlockEvent>& list) {
            list[0].openingClips.clear();
            for (int n : c.listed) list[0].openingClips.push_back(clipName(id, n));
            list[0].videoFile = c.own ? std::optional<std::string>(clipName(id, *c.own)) : std::nullopt;
        });
        for (int n : c.onDisk) ASSERT_TRUE(platform::writeFileAtomically(clipPath(id, n), std::string_view("mp4")));
        std::size_t before = clips->destinations.size();
        store->startOpeningClip(id, {true, false, false});
        rt.runUntilIdle();
        ASSERT_EQ(clips->destinations.size(), before + 1) << c.name;
        EXPECT_EQ(clips->destinations.back(), converting(id, c.expected)) << c.name;
        EXPECT_TRUE(store->clipStates.get().at(id).is(ClipState::Case::failed)) << c.name;
        for (int n : c.onDisk) {
            EXPECT_TRUE(std::filesystem::exists(clipPath(id, n))) << c.name << ": a file not ours to remove";
            std::filesystem::remove(clipPath(id, n));
        }
    }
}

TEST_F(StoreOpeningsTest, OpeningPhotosAndClipsJoinAVaultUploadUnderWay) {
    armedStore();
    UUID id = unlockInHand();

    // Nothing of the unlock is on its way to the vault yet: the opening photo waits with the others.
    openFile("Taxes.pdf");
    EXPECT_TRUE(vaultClient->batches.empty());
    EXPECT_EQ(front().vaultPhotos.back().state, UnlockEvent::VaultPhoto::State::waiting);

    // Once the unlock's photos are queued (a wrong PIN's photo, say), every later file follows at once.
    store->queueVaultPhotos(id);
    ASSERT_EQ(vaultClient->batches.size(), 1u);
    EXPECT_EQ(vaultClient->batches[0].size(), 2u);
    choice.video = true;
    openFile("Other.pdf");
    ASSERT_EQ(vaultClient->batches.size(), 2u);
    ASSERT_EQ(vaultClient->batches[1].size(), 1u);
    EXPECT_EQ(vaultClient->batches[1][0].index, 2);
    EXPECT_EQ(front().vaultPhotos[2].file, id.uuidString() + "-2.jpg");
    EXPECT_EQ(front().vaultPhotos[2].state, UnlockEvent::VaultPhoto::State::queued);

    rt.advance(5.0);
    ASSERT_EQ(front().openingClips, std::vector<std::string>{clipName(id, 2)});
    ASSERT_EQ(vaultClient->batches.size(), 3u);
    ASSERT_EQ(vaultClient->batches[2].size(), 1u);
    EXPECT_EQ(vaultClient->batches[2][0].index, 3);
    // A clip goes by its file, read where the upload is sealed, not here.
    EXPECT_TRUE(vaultClient->batches[2][0].jpeg.empty());
    EXPECT_EQ(vaultClient->batches[2][0].clipFile, clipPath(id, 2));
    EXPECT_EQ(vaultClient->batches[2][0].meta.mime, "video/mp4");
    EXPECT_EQ(front().vaultPhotos[3].state, UnlockEvent::VaultPhoto::State::queued);
    EXPECT_EQ(stateFile()["events"][0]["vaultPhotos"][3]["state"], "queued");
    // Sealed again after the keys changed, it goes by its file again; a file the uploads cannot read is rejected.
    vaultClient->answer({id, 3}, WebVaultResult::keysChanged);
    ASSERT_EQ(vaultClient->batches.size(), 4u);
    EXPECT_EQ(vaultClient->batches[3][0].clipFile, clipPath(id, 2));
    vaultClient->answer({id, 3}, WebVaultResult::rejected);
    EXPECT_EQ(front().vaultPhotos[3].state, UnlockEvent::VaultPhoto::State::rejected);
    EXPECT_EQ(stateFile()["events"][0]["vaultPhotos"][3]["state"], "rejected");
}

TEST_F(StoreOpeningsTest, RemovingAnUnlockStopsItsClip) {
    choice.video = true;
    armedStore();
    scriptBurst({0.5}, 1.0);
    monitor->unlock();
    UUID id = front().id;
    rt.advance(2.0);
    ASSERT_TRUE(store->clipStates.get().at(id).is(ClipState::Case::recording));
    ASSERT_EQ(inFlight().clipTasks().count(id), 1u);

    platform::ScopedLogCapture log;
    store->removeUnlock(id);
    rt.advance(6.0);
    EXPECT_TRUE(log.contains("clip not kept: saved")) << "not attached anywhere";
    EXPECT_TRUE(log.contains("cancelled true"));
    EXPECT_FALSE(std::filesystem::exists(dir / "photos" / (id.uuidString() + "-video.mp4")));
    EXPECT_TRUE(inFlight().clipTasks().empty());
    EXPECT_TRUE(store->clipStates.get().at(id).is(ClipState::Case::failed));
    EXPECT_TRUE(store->events.get().empty());
    EXPECT_TRUE(stateFile()["events"].empty());
}

}  // namespace
}  // namespace vestagon
