// The road from an unlock signal to the guarded window: the new unlock, its photo burst, the first photo
// for the check-in watch, the photo problem, the location fix and the clip.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/StoreTestBed.h"

namespace vestagon {
namespace {

using platform::UUID;

class StoreCaptureTest : public testsupport::StoreTestBed {};

TEST_F(StoreCaptureTest, AnUnlockBecomesAPendingEventWithItsBurstSavedFromZero) {
    armedStore();
    scriptBurst({0.6, 0.7}, 2.0);
    monitor->unlock();

    // At once: the event at the front, photo pending, saved, and a pending check-in.
    ASSERT_EQ(store->events.get().size(), 1u);
    UUID id = front().id;
    EXPECT_TRUE(front().photoPending);
    EXPECT_EQ(store->unlockInHand(), id);
    auto saved = stateFile();
    ASSERT_EQ(saved["events"].size(), 1u);
    EXPECT_EQ(saved["events"][0]["id"], id.uuidString());
    EXPECT_EQ(saved["events"][0]["photoPending"], true);
    ASSERT_EQ(alertWatch->watched.size(), 1u);
    EXPECT_EQ(alertWatch->watched[0].kind, "unlock");
    EXPECT_EQ(alertWatch->watched[0].targetName, std::nullopt);

    // The first photo is saved and sent while the burst runs.
    rt.advance(1.0);
    EXPECT_TRUE(photoExists(id.uuidString() + "-0.jpg"));
    EXPECT_FALSE(front().photoPending);
    EXPECT_EQ(alertWatch->photos.size(), 1u);
    EXPECT_FALSE(store->pendingConfirm.get());

    rt.advance(1.0);
    EXPECT_EQ(front().photoFiles, (std::vector<std::string>{id.uuidString() + "-0.jpg", id.uuidString() + "-1.jpg"}));
    EXPECT_EQ(front().vaultPhotos.size(), 2u);
    EXPECT_EQ(front().photoProblem, std::nullopt);
    EXPECT_EQ(alertWatch->photos.size(), 1u) << "one photo per unlock";
    ASSERT_TRUE(store->pendingConfirm.get());
    EXPECT_EQ(store->pendingConfirm.get()->id, id);
    EXPECT_FALSE(inFlight().captureTask());
    EXPECT_TRUE(camera->heldTheTurn);
    EXPECT_EQ(camera->counts, std::vector<int>{1});
}

TEST_F(StoreCaptureTest, TheFirstPhotoGoesToTheCheckInWatchByBrightness) {
    struct Case {
        std::vector<double> burst;
        double firstSeen;  // the photo the hook gets while the burst runs
        bool sentEarly;    // sent before the burst ends
        std::optional<UnlockEvent::PhotoProblem> problem;
    };
    const Case cases[] = {
        {{0.5}, 0.5, true, std::nullopt},
        {{0.2, 0.25}, 0.2, false, std::nullopt},                       // between 0.055 and 0.3
        {{0.02, 0.03}, 0.02, false, UnlockEvent::PhotoProblem::dark},  // all below 0.055
    };
    armedStore();
    for (const auto& c : cases) {
        alertWatch->photos.clear();
        testsupport::FakeCamera::Burst burst;
        for (double level : c.burst) burst.photos.push_back(testsupport::greyJpeg(level));
        burst.firstPhoto = testsupport::greyJpeg(c.firstSeen);
        burst.seconds = 2.0;
        camera->script.push_back(burst);
        rt.advance(10);
        store->recordTriggerUnlock("idle-return");
        rt.advance(1.0);
        EXPECT_EQ(alertWatch->photos.size(), c.sentEarly ? 1u : 0u) << c.firstSeen;
        rt.advance(1.0);
        ASSERT_EQ(alertWatch->photos.size(), 1u) << c.firstSeen;
        // Sent late, it is the burst's first photo.
        if (!c.sentEarly) {
            EXPECT_EQ(alertWatch->photos[0].jpeg, testsupport::greyJpeg(c.burst[0]));
        }
        EXPECT_EQ(front().photoProblem, c.problem) << c.firstSeen;
    }
}

TEST_F(StoreCaptureTest, PhotoProblemsFollowTheCameraAndTheFiles) {
    armedStore();
    cameraOK = false;
    scriptBurst({0.5});
    store->recordTriggerUnlock("idle-return");
    rt.advance(2);
    EXPECT_EQ(front().photoProblem, UnlockEvent::PhotoProblem::cameraDenied);

    cameraOK = true;
    camera->script.push_back({});  // no photo at all
    rt.advance(10);
    store->recordTriggerUnlock("idle-return");
    rt.advance(2);
    EXPECT_EQ(front().photoProblem, UnlockEvent::PhotoProblem::cameraFailed);
    EXPECT_TRUE(front().photoFiles.empty());
    EXPECT_FALSE(front().photoPending);
    EXPECT_TRUE(store->pendingConfirm.get()) << "the guarded window shows without a photo too";
}

TEST_F(StoreCaptureTest, TheLocationFixHasTenSeconds) {
    choice.location = true;
    armedStore();
    locator->after = 2.0;
    scriptBurst({0.5});
    monitor->unlock();
    rt.advance(3.0);
    ASSERT_TRUE(front().location);
    EXPECT_EQ(front().location->place, "London");
    EXPECT_EQ(locator->limits, std::vector<double>{10.0});
    EXPECT_TRUE(inFlight().locationTasks().empty());

    locator->after = 12.0;
    rt.advance(10);
    scriptBurst({0.5});
    store->recordTriggerUnlock("lid-closed");
    rt.advance(9.9);
    EXPECT_EQ(inFlight().locationTasks().size(), 1u);
    rt.advance(0.2);
    EXPECT_TRUE(inFlight().locationTasks().empty());
    EXPECT_FALSE(front().location);

    // A fix that is not a number is dropped; the unlock and its saved state stay whole.
    locator->after = 1.0;
    locator->answer = UnlockLocation{std::nan(""), 7.0, 10, std::string("Nowhere")};
    rt.advance(10);
    scriptBurst({0.5});
    store->recordTriggerUnlock("lid-closed");
    rt.advance(2.0);
    EXPECT_FALSE(front().location);
    auto saved = stateFile();
    ASSERT_EQ(saved["events"].size(), 3u);
    EXPECT_EQ(saved["events"][0]["id"], front().id.uuidString());
    EXPECT_FALSE(saved["events"][0].contains("location"));
}

TEST_F(StoreCaptureTest, TheClipFollowsTheBurstAndIsAttached) {
    choice.video = true;
    choice.sound = true;
    armedStore();
    scriptBurst({0.5}, 1.0);
    monitor->unlock();
    UUID id = front().id;
    EXPECT_TRUE(store->clipStates.get().at(id).is(ClipState::Case::starting));
    EXPECT_TRUE(store->clipsWithSound.get().count(id));
    rt.advance(1.0);
    ASSERT_EQ(clips->destinations.size(), 1u);
    EXPECT_EQ(clips->destinations[0], dir / "photos" / (id.uuidString() + "-video.mp4.part"));
    EXPECT_EQ(clips->lengths[0], 5.0);
    EXPECT_TRUE(clips->sounds[0]);
    EXPECT_TRUE(store->clipStates.get().at(id).is(ClipState::Case::recording));
    platform::Date clipDate = platform::Date::now();
    rt.advance(5.0);
    EXPECT_EQ(store->clipStates.get().at(id), ClipState::saved(id.uuidString() + "-video.mp4"));
    EXPECT_EQ(front().videoFile, id.uuidString() + "-video.mp4");
    ASSERT_EQ(front().vaultPhotos.size(), 2u);
    EXPECT_EQ(front().vaultPhotos[1].file, id.uuidString() + "-video.mp4");
    EXPECT_EQ(front().vaultPhotos[1].takenAt, clipDate);
    EXPECT_EQ(front().vaultPhotos[1].state, UnlockEvent::VaultPhoto::State::waiting);
    EXPECT_TRUE(inFlight().clipTasks().empty());
}

TEST_F(StoreCaptureTest, AClipIsDroppedWhenItsUnlockIsGoneOrNoneIsKept) {
    choice.video = true;
    armedStore();
    scriptBurst({0.5}, 1.0);
    monitor->unlock();
    UUID first = front().id;
    rt.advance(1.5);  // recording
    testsupport::writable(store->historyUnlocked) = true;
    testsupport::writable(store->events) = std::vector<UnlockEvent>{};  // gone, the task not cancelled
    rt.advance(5.0);
    EXPECT_FALSE(photoExists(first.uuidString() + "-video.mp4"));
    EXPECT_TRUE(store->events.get().empty());

    clips->keeps = false;
    rt.advance(10);
    scriptBurst({0.5}, 1.0);
    monitor->unlock();
    UUID second = front().id;
    rt.advance(7.0);
    EXPECT_TRUE(store->clipStates.get().at(second).is(ClipState::Case::failed));
    EXPECT_FALSE(front().videoFile);
}

TEST_F(StoreCaptureTest, AnUnlockEndedDuringItsBurstGetsNoWindowAndNoClip) {
    choice.video = true;
    armedStore();
    scriptBurst({0.5}, 2.0);
    monitor->unlock();
    UUID id = front().id;
    rt.advance(0.5);
    store->endCurrentUnlock();
    rt.advance(2.0);
    EXPECT_FALSE(store->pendingConfirm.get());
    EXPECT_TRUE(clips->destinations.empty());
    EXPECT_EQ(store->clipStates.get().count(id), 0u);
    EXPECT_FALSE(inFlight().alertTask() && !inFlight().alertTask().isFinished());
}

TEST_F(StoreCaptureTest, AStoreWithoutOptionalCollaboratorsRunsTheWholeRoad) {
    choice = {true, true, true};
    armedStore(false);
    scriptBurst({0.5}, 1.0);
    monitor->unlock();
    rt.advance(1.0);
    ASSERT_TRUE(store->pendingConfirm.get());
    rt.advance(31);
    EXPECT_TRUE(front().resolved);
    EXPECT_EQ(front().photoFiles.size(), 1u);
    EXPECT_EQ(alerts->sent.size(), 1u);
    store->endCurrentUnlock();
    EXPECT_EQ(notifier->notices.size(), 1u);
}

TEST_F(StoreCaptureTest, WithoutOptionalCollaboratorsEveryOtherRoadRunsToo) {
    using Purpose = KestraneStore::OwnerPurpose;
    auto prove = [this](bool answer, std::string typed, Purpose purpose) {
        return *runTask([&]() -> platform::Async<KestraneStore::ProofOutcome> {
            auto step = answer ? store->proveAnswer(typed, purpose) : store->provePIN(typed, purpose);
            co_return co_await step;
        });
    };
    choice = {true, true, true};
    features.on = {DripFeature::watched};
    armedStore(false);
    UUID id = unlockInHand();

    // An opening joins the unlock in hand; a wrong PIN adds its photo; the confirmation keeps it, resolved.
    WatchTarget file;
    file.kind = WatchTarget::Kind::file;
    file.displayName = "Taxes.pdf";
    scriptBurst({0.6}, 0.2);
    store->handleWatchHit({file, platform::Date::now()});
    rt.advance(1.0);
    EXPECT_EQ(front().openingPhotos.size(), 1u);
    EXPECT_EQ(front().alsoOpened, (std::vector<UnlockEvent::Trigger>{{"watched-file", "Taxes.pdf"}}));
    EXPECT_TRUE(store->clipStates.get().at(id).is(ClipState::Case::off)) << "no recorder, no clip";
    EXPECT_TRUE(inFlight().locationTasks().empty()) << "no locator, no fix";
    store->startAlertWait(true);
    scriptBurst({0.6}, 0.2);
    (void)prove(false, "000000", Purpose::confirmUnlock);
    (void)prove(false, "123456", Purpose::confirmUnlock);
    EXPECT_EQ(prove(true, "rex", Purpose::confirmUnlock).kind(), KestraneStore::ProofOutcome::Case::proved);
    ASSERT_TRUE(store->event(id));
    EXPECT_TRUE(store->event(id)->resolved);
    EXPECT_EQ(store->event(id)->photoFiles.size(), 3u);
    EXPECT_EQ(store->event(id)->wrongPINs, 1);
    EXPECT_FALSE(store->unlockInHand());
    EXPECT_FALSE(store->pendingConfirm.get());

    // A wrong try elsewhere, camera access switched off, an install at lock that lapses.
    scriptBurst({0.6}, 0.2);
    (void)prove(false, "000000", Purpose::history);
    EXPECT_TRUE(front().attemptOnly);
    EXPECT_EQ(front().photoFiles.size(), 1u);
    cameraOK = false;
    store->checkCameraAccess();
    EXPECT_TRUE(inFlight().cameraOff());
    EXPECT_EQ(alerts->sent.back().kind, "CAMERA_OFF");
    int installs = 0;
    store->updateReady([&] { ++installs; });
    monitor->locked = true;
    monitor->lock(LockSignal::locked);
    rt.advance(66);
    EXPECT_EQ(installs, 1);
    EXPECT_FALSE(inFlight().updateInstall());
    monitor->locked = false;

    // A quit with an unlock in hand, activations, edits, turning off.
    rt.advance(5);
    UUID quitting = unlockInHand();
    std::size_t notices = notifier->notices.size();
    auto quit = startQuit();
    rt.advance(12);
    EXPECT_TRUE(quit.isFinished());
    EXPECT_TRUE(store->event(quitting)->resolved);
    EXPECT_EQ(store->event(quitting)->alert, UnlockEvent::AlertState::queued);
    EXPECT_EQ(alerts->sentFor(quitting), 1u);
    EXPECT_EQ(notifier->notices.size(), notices + 1);
    // Each activation and wake hands the queued alerts over again.
    appNotices.post(platform::application_notice::didBecomeActive);
    rt.runUntilIdle();
    EXPECT_EQ(alerts->sentFor(quitting), 2u);
    workspaceNotices.post(platform::workspace_notice::didWake);
    rt.runUntilIdle();
    EXPECT_EQ(alerts->sentFor(quitting), 3u);
    testsupport::writable(store->historyUnlocked) = true;
    EXPECT_FALSE(store->markWasMe(id));
    EXPECT_EQ(store->event(id), nullptr);
    EXPECT_FALSE(photoExists(id.uuidString() + "-0.jpg"));
    store->turnOff("owner");
    EXPECT_FALSE(store->armed.get());
    EXPECT_FALSE(stateFile().contains("armedAt"));

    // A relaunch over the same folder, and deleting everything.
    std::size_t kept = store->events.get().size();
    store.reset();
    launchStore(false);
    EXPECT_EQ(store->events.get().size(), kept);
    EXPECT_FALSE(store->armed.get());
    EXPECT_TRUE(store->event(quitting));
    store->deleteAllUnlocks();
    EXPECT_TRUE(store->events.get().empty());
    EXPECT_TRUE(stateFile()["events"].empty());
}

}  // namespace
}  // namespace vestagon
