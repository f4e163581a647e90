// Reporting an unconfirmed unlock: the alert wait, the report wait, the e-mail alert with its retries and
// results, and the vault hand-off.
#include <gtest/gtest.h>

#include "Kestrane/account/AlertFields.h"
#include "tests/support/StoreTestBed.h"

namespace vestagon {
namespace {

using platform::UUID;

class StoreReportTest : public testsupport::StoreTestBed {};

TEST_F(StoreReportTest, TheAlertWaitRunsThirtySecondsFromTheHold) {
    armedStore();
    UUID id = unlockInHand();
    rt.advance(29);
    EXPECT_FALSE(front().resolved);
    rt.advance(1);
    EXPECT_TRUE(front().resolved);
    EXPECT_EQ(store->unlockInHand(), id) << "still in hand, now resolved";
    EXPECT_EQ(alerts->sent.size(), 1u);
    EXPECT_EQ(front().alert, UnlockEvent::AlertState::queued);
    EXPECT_EQ(alertWatch->count("extend " + id.uuidString()), 1u);
    ASSERT_EQ(unlockLog->entries.size(), 1u);
    EXPECT_EQ(unlockLog->entries[0].outcome, UnlockLogEntry::Outcome::unconfirmed);
    EXPECT_EQ(push->notices.back().kind, "unlock");
}

TEST_F(StoreReportTest, TheAlertWaitIgnoresTheCalendarClockBeingSet) {
    armedStore();
    for (double moved : {-3600.0, 3600.0}) {
        UUID id = unlockInHand();
        rt.advance(10);
        rt.setWall(platform::Date::now().secondsSince2001 + moved);
        // The PIN entry shown and hidden again restarts the wait from the hold's start.
        store->startAlertWait(true);
        store->startAlertWait(false);
        rt.advance(19);
        EXPECT_FALSE(store->event(id)->resolved) << moved;
        EXPECT_EQ(alertWatch->count("extend " + id.uuidString()), 1u) << moved << ": only the PIN entry's";
        rt.advance(1);
        EXPECT_TRUE(store->event(id)->resolved) << moved << ": 30 s after the hold, as the uptime clock counts";
    }
}

TEST_F(StoreReportTest, ThePINEntryMovesTheWaitToTwoMinutesFromTheSameStart) {
    armedStore();
    UUID id = unlockInHand();
    rt.advance(10);
    store->startAlertWait(true);
    EXPECT_EQ(alertWatch->count("extend " + id.uuidString()), 1u);
    rt.advance(100);
    EXPECT_FALSE(front().resolved);
    rt.advance(10);
    EXPECT_TRUE(front().resolved) << "reported 120 s after the hold began";

    // Hidden again 40 s into the hold: already past 30 s, reported at once.
    rt.advance(5);
    UUID second = unlockInHand();
    rt.advance(10);
    store->startAlertWait(true);
    rt.advance(30);
    store->startAlertWait(false);
    rt.runUntilIdle();
    EXPECT_TRUE(store->event(second)->resolved);
}

TEST_F(StoreReportTest, TheReportWaitsForCapturesAtMostEightSeconds) {
    choice.location = true;
    armedStore();
    locator->after = 20;  // the fix never comes in time
    unlockInHand();
    store->endCurrentUnlock();
    EXPECT_FALSE(front().resolved) << "waits for the location";
    rt.advance(7.9);
    EXPECT_FALSE(front().resolved);
    rt.advance(0.2);
    EXPECT_TRUE(front().resolved);
    EXPECT_TRUE(inFlight().reportWaits().empty());

    rt.advance(5);
    unlockInHand();
    store->endCurrentUnlock();
    inFlight().hurryReports() = true;
    rt.advance(0.11);
    EXPECT_TRUE(front().resolved) << "hurried: at the next check";
}

TEST_F(StoreReportTest, AlertCodesPhotoProblemsAndTheClipMarker) {
    armedStore();
    struct Case {
        const char* name;
        std::optional<UnlockEvent::Trigger> trigger;
        std::int64_t pins, answers;
        bool attempt;
        std::optional<std::string> code;
    };
    const Case cases[] = {
        {"lid with a wrong PIN", UnlockEvent::Trigger{"lid-closed", ""}, 1, 0, false, "lid-closed"},
        {"wrong answer", std::nullopt, 0, 1, false, "APP_ANSWER"},
        {"attempt with PINs", std::nullopt, 2, 0, true, "APP_PIN"},
        {"plain with PINs", std::nullopt, 2, 0, false, std::nullopt},
        {"odd trigger with an answer", UnlockEvent::Trigger{"odd", "x"}, 0, 1, false, "APP_ANSWER"},
        {"watched file", UnlockEvent::Trigger{"watched-file", "Taxes.pdf"}, 0, 0, false, "watched-file"},
    };
    for (const auto& c : cases) {
        UnlockEvent e(UUID::random(), platform::Date::now());
        e.trigger = c.trigger;
        e.watchedOpenings = c.trigger ? 3 : 0;
        e.wrongPINs = c.pins;
        e.wrongAnswers = c.answers;
        e.attemptOnly = c.attempt;
        ASSERT_TRUE(store->sendAlert(e)) << c.name;
        EXPECT_EQ(alerts->sent.back().kind, c.code) << c.name;
        EXPECT_EQ(alerts->sent.back().reason, "camera_failed") << "no readable photo";
        EXPECT_EQ(alerts->sent.back().opens, c.trigger ? std::optional<std::int64_t>(3) : std::nullopt);
    }
    UnlockEvent clip(UUID::random(), platform::Date::now());
    clip.videoFile = clip.id.uuidString() + "-video.mp4";
    store->sendAlert(clip);
    EXPECT_EQ(alerts->sent.back().video, "mac");
    clip.vault = UnlockEvent::VaultState::queued;
    store->sendAlert(clip);
    EXPECT_EQ(alerts->sent.back().video, "vault");
    clip.photoPending = true;
    inFlight().reportingForQuit() = true;
    store->sendAlert(clip);
    EXPECT_EQ(alerts->sent.back().reason, "closed_early");
}

TEST_F(StoreReportTest, TheRetryLadderAndResults) {
    armedStore();
    UUID id = unlockInHand();
    store->endCurrentUnlock();
    ASSERT_EQ(alerts->sentFor(id), 1u);
    const double ladder[] = {30, 120, 600, 600, 600};
    for (double wait : ladder) {
        alerts->answer(id, AlertSenderResult::retryLater);
        std::size_t before = alerts->sentFor(id);
        rt.advance(wait - 1);
        EXPECT_EQ(alerts->sentFor(id), before) << wait;
        rt.advance(1);
        EXPECT_EQ(alerts->sentFor(id), before + 1) << wait;
    }
    alerts->answer(id, AlertSenderResult::retryLater);
    rt.advance(3600);
    EXPECT_EQ(alerts->sentFor(id), 6u) << "no sixth timer";
    EXPECT_EQ(front().alert, UnlockEvent::AlertState::queued);

    alerts->answer(id, AlertSenderResult::delivered);
    EXPECT_EQ(front().alert, UnlockEvent::AlertState::sent);
    EXPECT_EQ(alertWatch->count("release " + id.uuidString()), 1u);
    EXPECT_EQ(stateFile()["events"][0]["alert"], "sent");
    EXPECT_FALSE(store->sendAlert(id)) << "a sent alert is never sent again";
}

TEST_F(StoreReportTest, RetriesDueAfterTheStoreIsGoneSendNothing) {
    armedStore();
    UUID id = unlockInHand();
    store->endCurrentUnlock();
    cameraOK = false;
    store->checkCameraAccess();
    UUID cameraOff = inFlight().cameraOff()->id;
    // Both alerts are to be tried again in 30 s; the store goes first.
    alerts->answer(id, AlertSenderResult::retryLater);
    alerts->answer(cameraOff, AlertSenderResult::retryLater);
    std::size_t sent = alerts->sent.size();
    std::weak_ptr<Store> gone = store;
    store.reset();
    ASSERT_TRUE(gone.expired());
    rt.advance(60);
    EXPECT_EQ(alerts->sent.size(), sent);
}

TEST_F(StoreReportTest, ARejectedAlertWithAClipIsSentOnceMoreWithoutIt) {
    armedStore();
    UUID id = unlockInHand();
    testsupport::writable(store->events).modify([&](std::vector<UnlockEvent>& l) {
        l[0].videoFile = id.uuidString() + "-video.mp4";
    });
    store->endCurrentUnlock();
    EXPECT_EQ(alerts->sent.back().video, "mac");
    alerts->answer(id, AlertSenderResult::rejected);
    EXPECT_EQ(alerts->sentFor(id), 2u);
    EXPECT_EQ(alerts->sent.back().video, std::nullopt);
    EXPECT_EQ(front().alert, UnlockEvent::AlertState::queued);
    alerts->answer(id, AlertSenderResult::rejected);
    EXPECT_EQ(front().alert, UnlockEvent::AlertState::rejected);
    EXPECT_EQ(alertWatch->count("release " + id.uuidString()), 0u) << "the service's own alert stays";

    // A delivered alert of an unlock removed meanwhile still releases its check-in.
    UUID gone = UUID::random();
    alerts->answer(gone, AlertSenderResult::delivered);
    EXPECT_EQ(alertWatch->count("release " + gone.uuidString()), 1u);
}

TEST_F(StoreReportTest, AnOwedAlertIsRetriedAndReleasesNothing) {
    armedStore();
    alerts->startsUploads = false;  // the sender can't start the upload now
    UUID id = unlockInHand();
    store->endCurrentUnlock();
    EXPECT_EQ(front().alert, UnlockEvent::AlertState::queued);
    EXPECT_EQ(alertWatch->count("release " + id.uuidString()), 0u);
    alerts->startsUploads = true;
    rt.advance(30);
    EXPECT_EQ(alerts->sentFor(id), 2u);

    // Alerts off for good: nothing owed, the service drops its pending alert.
    alerts->canSend = alerts->willSend = false;
    rt.advance(5);
    UUID second = unlockInHand();
    store->endCurrentUnlock();
    EXPECT_EQ(store->event(second)->alert, UnlockEvent::AlertState::none);
    EXPECT_EQ(alertWatch->count("release " + second.uuidString()), 1u);
}

TEST_F(StoreReportTest, CameraAccessSwitchedOffWhileOn) {
    armedStore();
    cameraOK = false;
    store->checkCameraAccess();
    ASSERT_TRUE(inFlight().cameraOff());
    EXPECT_EQ(alerts->sent.back().kind, "CAMERA_OFF");
    EXPECT_EQ(alerts->sent.back().reason, "camera_denied");
    EXPECT_EQ(push->notices.back().kind, "camera-off");
    EXPECT_EQ(inFlight().cameraOff()->alert, UnlockEvent::AlertState::queued);
    store->checkCameraAccess();
    EXPECT_EQ(alerts->sent.size(), 1u);
    alerts->answer(inFlight().cameraOff()->id, AlertSenderResult::delivered);
    EXPECT_EQ(inFlight().cameraOff()->alert, UnlockEvent::AlertState::sent);
    cameraOK = true;
    store->checkCameraAccess();
    EXPECT_FALSE(inFlight().cameraOff());
    EXPECT_FALSE(stateFile().contains("cameraOff"));
}

TEST_F(StoreReportTest, VaultUploadsCarryTheirFactsAndFollowTheResults) {
    features.on = {DripFeature::watched};
    armedStore();
    scriptBurst({0.6, 0.7}, 0.5);
    WatchTarget file;
    file.kind = WatchTarget::Kind::file;
    file.displayName =
        "Tax\x01"
        "es.pdf";
    watch->hit({file, platform::Date::now()});
    rt.advance(1);
    UUID id = front().id;
    testsupport::writable(store->events).modify([&](std::vector<UnlockEvent>& l) {
        l[0].location = UnlockLocation{1.5, 2.5, 10, std::string("  Berlin, ")};
    });
    std::filesystem::remove(dir / "photos" / (id.uuidString() + "-1.jpg"));
    store->endCurrentUnlock();
    ASSERT_EQ(vaultClient->batches.size(), 1u);
    ASSERT_EQ(vaultClient->batches[0].size(), 1u) << "the missing file is not handed over";
    const auto& upload = vaultClient->batches[0][0];
    EXPECT_EQ(upload.meta.kind, "watched-file");
    EXPECT_EQ(upload.meta.target, "Tax es.pdf") << "a control character becomes a space";
    EXPECT_EQ(upload.meta.place, "Berlin");
    EXPECT_EQ(upload.meta.device, "Mac");
    EXPECT_EQ(upload.meta.deviceName, "Test Mac");
    EXPECT_EQ(upload.meta.timeZone, "Europe/Berlin");
    EXPECT_EQ(upload.meta.mime, std::nullopt);
    EXPECT_EQ(front().vaultPhotos[1].state, UnlockEvent::VaultPhoto::State::rejected);
    EXPECT_EQ(front().vault, UnlockEvent::VaultState::queued);

    WebVaultPhotoKey key{id, 0};
    for (int i = 0; i < 3; ++i) vaultClient->answer(key, WebVaultResult::keysChanged);
    EXPECT_EQ(vaultClient->uploadsHanded(), 3u) << "sealed again twice, then left queued";
    vaultClient->answer(key, WebVaultResult::saved);
    EXPECT_EQ(front().vaultPhotos[0].state, UnlockEvent::VaultPhoto::State::saved);
    EXPECT_EQ(front().vault, UnlockEvent::VaultState::rejected);
    vaultClient->answer({id, 5}, WebVaultResult::saved);  // no such position: ignored
    EXPECT_EQ(front().vaultPhotos.size(), 2u);
}

TEST(SealedTargetName, IsTidiedLikeAnAlertField) {
    const std::string eightyOne(81, 'a');
    struct Case {
        std::string name;
        std::optional<std::string> cleaned;
    };
    const Case cases[] = {
        {"Taxes.pdf", "Taxes.pdf"},
        {"  Tax\tes\n.pdf  ", "Tax es .pdf"},
        {"invoice\u202Efdp.exe", "invoicefdp.exe"},  // a bidirectional override vanishes
        {"a\u2028b\u200Bc", "a b c"},                // a line separator and a format character
        {"\u00A0x", "\u00A0x"},                      // other blanks stay
        {" \u200E\t ", std::nullopt},
        {eightyOne, std::string(80, 'a')},
        {std::string(79, 'a') + "e\u0301e", std::string(79, 'a') + "e\u0301"},  // never splits a character
    };
    for (const auto& c : cases) EXPECT_EQ(cleanAlertField(c.name), c.cleaned) << c.name;
}

TEST_F(StoreReportTest, ActivationsResendWhatIsQueuedButNeverTwice) {
    armedStore();
    UUID id = unlockInHand();
    store->endCurrentUnlock();
    ASSERT_EQ(alerts->sentFor(id), 1u);
    ASSERT_EQ(vaultClient->uploadsHanded(), 1u);
    alerts->onTheirWay = {id};
    vaultClient->underWay = {{id, 0}};
    for (int i = 0; i < 3; ++i) {
        appNotices.post(platform::application_notice::didBecomeActive);
        workspaceNotices.post(platform::workspace_notice::didWake);
        rt.runUntilIdle();
    }
    EXPECT_EQ(alerts->sentFor(id), 1u) << "still travelling";
    EXPECT_EQ(vaultClient->uploadsHanded(), 1u);
    EXPECT_EQ(vaultClient->keyRefreshes, 6);

    alerts->onTheirWay.clear();
    vaultClient->underWay.clear();
    vaultClient->answer({id, 0}, WebVaultResult::retryLater);
    appNotices.post(platform::application_notice::didBecomeActive);
    rt.runUntilIdle();
    EXPECT_EQ(alerts->sentFor(id), 2u);
    EXPECT_EQ(vaultClient->uploadsHanded(), 2u);
}

TEST_F(StoreReportTest, AFailedUploadIsHandedOverAgainOnABoundedBackOffWithoutAnActivation) {
    armedStore();
    UUID id = unlockInHand();
    store->endCurrentUnlock();
    ASSERT_EQ(vaultClient->uploadsHanded(), 1u);

    // A guard left alone: no launch, activation or wake. The first failure is tried again 30 s later.
    vaultClient->answer({id, 0}, WebVaultResult::retryLater);
    rt.advance(VaultHandOff::firstRetry - 1);
    EXPECT_EQ(vaultClient->uploadsHanded(), 1u);
    rt.advance(1);
    EXPECT_EQ(vaultClient->uploadsHanded(), 2u);
    // Each failed round doubles the wait.
    vaultClient->answer({id, 0}, WebVaultResult::retryLater);
    rt.advance(2 * VaultHandOff::firstRetry - 1);
    EXPECT_EQ(vaultClient->uploadsHanded(), 2u);
    rt.advance(1);
    EXPECT_EQ(vaultClient->uploadsHanded(), 3u);
    // Up to its bound, however many rounds fail.
    for (int round = 0; round < 8; ++round) {
        vaultClient->answer({id, 0}, WebVaultResult::retryLater);
        rt.advance(VaultHandOff::longestRetry);
    }
    EXPECT_EQ(vaultClient->uploadsHanded(), 11u);
    // Once it is saved nothing more goes.
    vaultClient->answer({id, 0}, WebVaultResult::saved);
    rt.advance(2 * VaultHandOff::longestRetry);
    EXPECT_EQ(vaultClient->uploadsHanded(), 11u);
    EXPECT_EQ(store->event(id)->vault, UnlockEvent::VaultState::saved);
}

}  // namespace
}  // namespace vestagon
